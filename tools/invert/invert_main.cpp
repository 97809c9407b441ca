// invert FILE: converts an alignment (FASTA, PHYLIP, NEXUS, Clustal, MEGA)
// into the site file FILE.POS that fenlak reads.
#include <cstring>
#include <iostream>

#include "platform/platform.h"
#include "tools/invert/alignment.h"

namespace {

// The exit statuses listed here are a contract with callers: 2 is returned by main itself, 0 and 1
// also by convert_file. Keep the text in step with both.
const char kUsage[] =
    "Usage: invert FILE\n"
    "       invert --help | --version\n"
    "Converts the alignment FILE into the site file that fenlak reads; fenlak\n"
    "runs it for you on the file you pick. The format is told by the content:\n"
    "FASTA, PHYLIP (strict or relaxed, sequential or interleaved), NEXUS,\n"
    "Clustal or MEGA. Names keep their bytes; every sequence must have the\n"
    "same length.\n"
    "\n"
    "Reads\n"
    "  FILE           the alignment (any name; the case of its letters is\n"
    "                 ignored when it is looked for)\n"
    "Writes\n"
    "  NAME.POS       beside FILE, NAME being FILE without its extension; an\n"
    "                 old NAME.POS is removed first, so a failed conversion\n"
    "                 leaves none\n"
    "Messages go to standard error as \"invert: FILE:LINE: what is wrong\".\n"
    "\n"
    "Options\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status\n"
    "  0  the site file was written\n"
    "  1  the file cannot be read, is no alignment, or NAME.POS cannot be written\n"
    "  2  wrong usage (not exactly one FILE)\n";

#ifndef VX_VERSION
// A fallback for builds that do not define it. The value must be a string literal, since main
// joins it to its neighbours at compile time.
#define VX_VERSION "unknown"
#endif

}  // namespace

int main(int argc, char** argv) {
  // Options are looked for in all arguments before these are counted, so "invert a b --help" still
  // shows the help. The first one found decides.
  for (int i = 1; i < argc; ++i) {
    const bool help = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
    if (help || std::strcmp(argv[i], "--version") == 0) {
      std::cout << (help ? kUsage : "invert (VORNEX) " VX_VERSION "\n") << std::flush;
      // The flush above makes a failed write, such as to a full disk, show in the stream state in
      // time for the exit status.
      return std::cout ? 0 : 1;
    }
  }
  // argc counts the program name too, so 2 means exactly one FILE.
  if (argc != 2) {
    std::cerr << "usage: invert FILE (invert --help tells more)\n";
    return 2;
  }
  plat::ignore_file_size_signal();
  return invert::convert_file(argv[1], std::cerr);
}
