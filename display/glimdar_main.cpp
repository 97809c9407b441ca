// glimdar: draws a tree report as a cladogram on a scrollable page and lets
// the user move the root, swap branches, save the drawing and load another.
#include <string>

#include "display/command_loop.h"
#include "display/save_without_screen.h"
#include "display/text_page.h"
#include "display/toolkit/screen.h"
#include "display/toolkit/start_up.h"
#include "display/tree_layout.h"
#include "display/tree_model.h"
#include "display/tree_reader.h"
#include "platform/platform.h"
#include "platform/program_help.h"

using namespace glimdar;

namespace {

// The plus-minus sign is written as its two UTF-8 bytes. A hex escape takes in every hex digit
// that follows, so the space after it matters.
const char kUsage[] =
    "Usage: glimdar [/M] [PLATFORM OPTION]...\n"
    "       glimdar --save [--root=N] [--swap=N]... REPORT.tre\n"
    "Shows a saved tree with the standard errors of its branches: pick a report\n"
    "(*.TRE) and glimdar draws it as a cladogram, each branch labelled with its\n"
    "length \xC2\xB1 standard error. Move the root, swap the branches at a node,\n"
    "load another report, and save the drawing.\n"
    "\n"
    "Reads\n"
    "  NAME####.tre   a report that fenlak writes\n"
    "Writes\n"
    "  GLIMDAR.OUT    the drawings you save, appended, in the current folder\n"
    "\n"
    "Options\n"
    "  /M             monochrome colours (any argument starting with /M or [M)\n"
    "      --save     no screen: append the drawing of REPORT.tre to GLIMDAR.OUT\n"
    "      --root=N   with --save: first move the root to branch N (the N-th\n"
    "                 branch line of the report)\n"
    "      --swap=N   with --save: swap the subtrees of node N (numbered as in the\n"
    "                 branch lines, the root 2n-1); repeatable, done in order\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";

// Kept apart from kUsage because main puts the platform's own options between the two.
const char kStatus[] =
    "\n"
    "Exit status\n"
    "  0  Exit chosen in the menu\n"
    "  1  a malformed report, GLIMDAR.OUT could not be written, or no report\n"
    "     chosen\n"
    "  2  (--save) a usage error\n";

}  // namespace

int main(int argc, char** argv) {
  plat::answer_help(
      argc, argv, "glimdar",
      std::string(kUsage) + plat::kPlatformOptionsHelp + kStatus + plat::kPlatformStatusHelp);
  // Decided before plat::init, so a --save run goes its own way without the interactive start-up,
  // and its status becomes the exit status.
  if (WantsSaveWithoutScreen(argc, argv)) return SaveWithoutScreen(argc, argv);
  plat::init(argc, argv);
  InitDisplayToolkit(argc, argv);

  ReadTreeFile();
  screenOps.ClearWindow();
  OpenPage();
  WriteAt(28, 14, "  Now Preparing Display  ");
  CountSubtrees(root);
  OrderChildren(root);
  // The matching RestoreCursor follows the command loop.
  SaveCursor();
  SetPageGeometry();
  // White on blue, not bright.
  SetPageForeground(Colour::White);
  SetPageBackground(Colour::Blue);
  // The argument runs against intuition: SetBit clears the bright bit for 1 and sets it for 0.
  SetPageBright(1);
  screenOps.SetBackground(Colour::Blue);
  // Comes after the colour calls because page cells go to the screen in whatever attribute the
  // page has at that moment; a later change would not show until the next redraw.
  RedrawTree();

  CommandLoop();

  // Undoes the display set-up. The background turns black and the window grows to the full 80 by
  // 25 before the clear, so that the clear covers the whole screen in the right colour.
  RestoreCursor();
  screenOps.SetBackground(Colour::Black);
  SetWindow(0, 0, 79, 24);
  screenOps.ClearWindow();
  FreeTree();
  plat::exit_program(0);
}
