// The two interactive commands that change the tree: "move Root" and
// "Swap branches", with the marker they show over the page.
#pragma once

#include <cstdint>

#include "display/toolkit/screen.h"
#include "display/tree_model.h"

namespace glimdar {

void MoveRoot();
void SwapBranches();

// Shows a one-character marker over page cell (column, row), scrolling it
// into view first, and returns the character stored in that cell.
uint8_t ShowMarker(uint16_t column, uint16_t row, uint8_t character, Colour colour);

// Where an unshifted key moves the cursor of each command (scan codes);
// keys that do not apply leave it where it is.
TreeNode* RootCursorAfter(TreeNode* c, uint8_t scan);
TreeNode* SwapCursorAfter(TreeNode* c, uint8_t scan);

}  // namespace glimdar
