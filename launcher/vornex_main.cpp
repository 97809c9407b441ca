// vornex: the package's launcher.
#include <string>

#include "launcher/launcher.h"
#include "platform/platform.h"
#include "platform/program_help.h"

namespace {

// Ends inside the list of options, so that main can append the platform's options to the same
// list.
const char kUsage[] =
    "Usage: vornex [PLATFORM OPTION]...\n"
    "The launcher of the VORNEX package: one menu that starts\n"
    "  1  fenlak   study the minimum evolution tree of a data set\n"
    "  2  praxol   browse a data set's saved trees: table, phylogram, Newick\n"
    "  3  glimdar  show a saved tree with the standard errors of its branches\n"
    "in the current folder, and shows the menu again when the program ends.\n"
    "The programs are looked for beside vornex first, then in the current\n"
    "folder, then on PATH. vornex itself reads and writes no files.\n"
    "\n"
    "Options\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";

// Opens the exit status section; the platform's own status lines follow it directly, so the order
// of the pieces in main matters.
const char kStatus[] =
    "\n"
    "Exit status\n"
    "  0  Quit or Esc in the menu, or the out-of-memory prompt answered Y\n";

}  // namespace

int main(int argc, char** argv) {
  plat::answer_help(
      argc, argv, "vornex",
      std::string(kUsage) + plat::kPlatformOptionsHelp + kStatus + plat::kPlatformStatusHelp);
  plat::init(argc, argv);
  // Does not return: the launcher ends the program through plat::exit_program, which also sets the
  // status, so main needs no return statement.
  vornex::run_launcher();
}
