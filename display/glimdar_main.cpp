// glimdar: draws a tree report as a cladogram on a scrollable page and lets
// the user move the root, swap branches, save the drawing and load another.
#include "display/command_loop.h"
#include "display/text_page.h"
#include "display/toolkit/screen.h"
#include "display/toolkit/start_up.h"
#include "display/tree_layout.h"
#include "display/tree_model.h"
#include "display/tree_reader.h"
#include "platform/platform.h"

using namespace glimdar;

int main(int argc, char** argv) {
  plat::init(argc, argv);
  InitDisplayToolkit(argc, argv);

  ReadTreeFile();
  screenOps.ClearWindow();
  OpenPage();
  WriteAt(28, 14, "  Now Preparing Display  ");
  CountSubtrees(root);
  OrderChildren(root);
  SaveCursor();
  SetPageGeometry();
  // White on blue, not bright.
  SetPageForeground(Colour::White);
  SetPageBackground(Colour::Blue);
  SetPageBright(1);
  screenOps.SetBackground(Colour::Blue);
  RedrawTree();

  CommandLoop();

  RestoreCursor();
  screenOps.SetBackground(Colour::Black);
  SetWindow(0, 0, 79, 24);
  screenOps.ClearWindow();
  FreeTree();
  plat::exit_program(0);
}
