/*
 * Supplies the shared help texts and the version string, and answers a help or version request by
 * building the whole reply, writing it to standard output and ending the process; it returns when
 * no argument asks for either.
 */
#include "platform/program_help.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef VX_VERSION
// Stands in when the build defines none; a value from the build must be a quoted string, since it
// is joined to a literal below.
#define VX_VERSION "unknown"
#endif

namespace plat {

const char kPlatformOptionsHelp[] =
    "\n"
    "Platform options (for scripts and tests; they may stand anywhere):\n"
    "  --keys=FILE        no terminal: keys come from the script FILE (- for\n"
    "                     standard input); see the README for its words\n"
    "  --screen=FILE      append screen snapshots to FILE at each 'snap' of the\n"
    "                     script and when the program ends\n"
    "  --screen-attrs     snapshots also show the colours\n"
    "  --no-mouse         behave as if there were no mouse\n"
    "  --drive=X:DIR      add the drive letter X for the folder DIR\n"
    "                     (A: and B: count as diskette drives)\n"
    "  --child-keys=FILE  the key script of the programs started from this one\n";

const char kPlatformStatusHelp[] =
    "  2  standard input is no terminal and there is no --keys, or the key\n"
    "     script cannot be read\n"
    "  3  the key script ran out while the program waited for a key\n"
    "  128+N  ended by signal N (130 after Ctrl+C); the terminal is restored\n";

std::string_view package_version() {
  return "(VORNEX) " VX_VERSION;
}

void answer_help(int argc, char** argv, std::string_view name, std::string_view help) {
  // Starts past the program name. The first match decides, so "--version --help" prints only the
  // version.
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!a) continue;
    std::string text;
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)
      text = std::string(help);
    else if (std::strcmp(a, "--version") == 0)
      text = std::string(name) + " " + std::string(package_version()) + "\n";
    else
      continue;
    // The flush brings out a write error, such as a full disk, while the exit status can still be
    // chosen.
    const bool ok =
        std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    std::exit(ok ? 0 : 1);
  }
}

}  // namespace plat
