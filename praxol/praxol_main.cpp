// praxol: browses a data set's saved trees.
#include <string>

#include "platform/platform.h"
#include "platform/program_help.h"
#include "praxol/command_line.h"
#include "praxol/praxol_app.h"

namespace {

// First of the four pieces that main joins into the help text. It ends in a line feed because the
// platform's option list follows directly, so a new option line needs its own. The plus-minus sign
// is written as its two UTF-8 bytes, unlike the single byte 0xF1 that the report reader looks for;
// the blank after \xB1 also ends that escape, which would otherwise take in a following hex digit.
const char kUsage[] =
    "Usage: praxol [PLATFORM OPTION]...\n"
    "   or: praxol --svg [OPTION]... REPORT.tre...\n"
    "   or: praxol --html [OPTION]... FOLDER-or-REPORT...\n"
    "   or: praxol --newick [--force] REPORT.tre...\n"
    "Browses a data set's saved trees: pick one report (*.tre) and praxol shows\n"
    "every report of its data set side by side (S, D \xC2\xB1 sD, confidence),\n"
    "each tree as a phylogram with its standard errors, weakly supported\n"
    "branches marked, and writes the report's Newick twin. With --svg or --html\n"
    "it draws pictures and pages for papers without a screen.\n"
    "\n"
    "Reads\n"
    "  NAME####.tre   the reports that fenlak writes (all serials of one NAME)\n"
    "  NAME####.nwk   bootstrap support, where fenlak's support job wrote boot=\n"
    "                 into the twin: B in the phylogram shows it in place of the\n"
    "                 confidence, branches below 70 % are dashed (dotted in\n"
    "                 pictures), the table says the weakest\n"
    "Writes\n"
    "  NAME####.nwk   key N: the report's Newick twin, beside the report (asks\n"
    "                 before it replaces one; the support it had stays)\n"
    "  PRAXOL.OUT     key W: the phylogram as text, appended, current folder\n"
    "  NAME####.svg   --svg: the phylogram of each report, beside it\n"
    "  NAME.html      --html: the page of each data set, in its folder\n"
    "  NAME####.nwk   --newick: the Newick twin of each report, beside it\n"
    "\n"
    "Options\n"
    "  --svg          write the pictures of the reports given\n"
    "  --html         write the pages of the data sets given\n"
    "  --newick       write the Newick twins of the reports given (a twin that\n"
    "                 exists is kept unless --force)\n"
    "  --width=W      picture width: a number with mm (the default unit), cm, in\n"
    "                 or pt (default 85mm, one journal column)\n"
    "  --level=P      branches below P % confidence are dashed (default 95)\n"
    "  --root=K       root at the middle of branch K (--svg; default: midpoint)\n"
    "  --force        replace pictures, pages and twins that exist\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";

// Follows the platform's option list, hence the empty line at the start; the platform's own status
// text is appended straight after the last entry.
const char kStatus[] =
    "\n"
    "Exit status\n"
    "  0  Esc in the table; with --svg, --html or --newick: everything written\n"
    "  1  no report chosen (Esc in the picker); with --svg, --html or --newick:\n"
    "     a report or a file failed\n"
    "  2  with --svg, --html or --newick: wrong usage\n";

}  // namespace

// The order matters: help is answered first, then the batch form is tried, and its result becomes
// the exit status before any screen is set up.
int main(int argc, char** argv) {
  plat::answer_help(
      argc, argv, "praxol",
      std::string(kUsage) + plat::kPlatformOptionsHelp + kStatus + plat::kPlatformStatusHelp);
  // The batch form needs no screen.
  if (praxol::batch_requested(argc, argv)) return praxol::run_batch(argc, argv);
  // Reached only when no batch form was requested; it must come before run_praxol, which draws at
  // once.
  plat::init(argc, argv);
  // Does not return: the exit status, 1 from the picker or 0 from the table, is set inside, so a
  // statement added below would not run.
  praxol::run_praxol();
}
