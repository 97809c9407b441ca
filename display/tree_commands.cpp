/*
 * Runs the two commands that change the tree from the keyboard, both through one key loop that
 * differs only in how it places the marker, moves the cursor and acts on Enter. The marker is
 * drawn on the screen and not stored in the page, so it can be removed by writing the page cell
 * again, and has to be shown anew after each scroll or redraw. Its cell is computed from the
 * node's current layout position.
 */
#include "display/tree_commands.h"

#include <string>
#include <utility>

#include "display/key_input.h"
#include "display/text_page.h"
#include "display/tree_layout.h"
#include "platform/key_codes.h"

namespace glimdar {

namespace {

using plat::scans::kDown, plat::scans::kHome, plat::scans::kLeft, plat::scans::kRight,
    plat::scans::kUp;
using plat::scans::kEnter, plat::scans::kEsc;
constexpr uint8_t kDownMarker = 0x1F;   // pointing at a branch from above
constexpr uint8_t kRightMarker = 0x10;  // pointing at a joint from the left

struct MarkerCell {
  uint16_t column, row;
};

// Halfway along the branch to the parent and one row above it: columns 10 and 21 give 15. The node
// must have a parent, so this cannot be used for root.
MarkerCell RootMarkerCell(const TreeNode* c) {
  return {static_cast<uint16_t>((c->col + c->parent->col) / 2), static_cast<uint16_t>(c->row - 1)};
}

MarkerCell SwapMarkerCell(const TreeNode* c) {
  return {static_cast<uint16_t>(c->col - 1), c->row};
}

// The page cell is written again, which puts its own character back.
void RemoveMarker(MarkerCell m) {
  PutText(m.column, m.row, std::string(1, CharAt(m.column, m.row)));
}

bool ShiftIsHeld() {
  return ShiftHeld(ShiftKey::LeftShift) || ShiftHeld(ShiftKey::RightShift);
}

// Shift+arrows scroll the view, but never so far that the marker leaves it.
void ScrollKeepingMarker(uint8_t scan, MarkerCell m) {
  uint16_t ox = 0, oy = 0;
  GetOrigin(ox, oy);
  // Each test asks whether the marker would still be in the 80 by 25 view after the step. With ox
  // = 16 and the marker at column 87, scrolling by 8 is allowed, as 87 is then the last visible
  // column.
  if (scan == kLeft && m.column + 8 <= ox + 79) ScrollLeft(8);
  if (scan == kRight && ox + 8 <= m.column) ScrollRight(8);
  if (scan == kUp && m.row < oy + 24) ScrollUp(1);
  if (scan == kDown && oy < m.row) ScrollDown(1);
}

// The key loop both commands share: cursor moves, Enter acts, Esc leaves.
template <typename CellOf, typename Move, typename Act>
void RunCursorCommand(TreeNode* c, uint8_t marker, Colour colour, CellOf cellOf, Move move,
                      Act act) {
  auto show = [&] {
    const MarkerCell m = cellOf(c);
    ShowMarker(m.column, m.row, marker, colour);
  };
  show();
  for (;;) {
    DiscardTypeAhead();
    const KeyPress key = ReadKey();
    if (key.scan == kEsc) {
      RemoveMarker(cellOf(c));
      return;
    }
    // Tested before Enter, so Enter with Shift held does nothing; Esc works either way.
    if (ShiftIsHeld()) {
      if (key.scan == kLeft || key.scan == kRight || key.scan == kUp || key.scan == kDown) {
        ScrollKeepingMarker(key.scan, cellOf(c));
        show();
      }
      continue;
    }
    if (key.scan == kEnter) {
      act(c);
      // The action may have moved the node, so its cell is computed again.
      show();
      continue;
    }
    TreeNode* next = move(c, key.scan);
    if (next != c) {
      // Must come before c changes, since the old marker's cell is found from the old node.
      RemoveMarker(cellOf(c));
      c = next;
      show();
    }
  }
}

}  // namespace

// Starting from a node other than root, no move returns root, which keeps the parent needed by
// RootMarkerCell available.
TreeNode* RootCursorAfter(TreeNode* c, uint8_t scan) {
  switch (scan) {
    case kHome:
      return root->firstChild;
    case kLeft:
      // The root's two halves are one branch of the unrooted tree.
      if (c->parent == root) return c == root->firstChild ? root->secondChild : root->firstChild;
      return c->parent;
    case kUp:
      return c->isOtu ? c : c->firstChild;
    case kDown:
    case kRight:
      return c->isOtu ? c : c->secondChild;
    default:
      return c;
  }
}

// Stops only at joints: a child that is an OTU is refused. This keeps firstChild and secondChild
// usable on the next key.
TreeNode* SwapCursorAfter(TreeNode* c, uint8_t scan) {
  switch (scan) {
    case kHome:
      return root;
    case kLeft:
      return c == root ? c : c->parent;
    case kUp:
      return c->firstChild->isOtu ? c : c->firstChild;
    case kDown:
    case kRight:
      return c->secondChild->isOtu ? c : c->secondChild;
    default:
      return c;
  }
}

// Moves the view only if the cell lies outside it, and then roughly centres the cell.
uint8_t ShowMarker(uint16_t column, uint16_t row, uint8_t character, Colour colour) {
  uint16_t ox = 0, oy = 0;
  GetOrigin(ox, oy);
  int x = ox, y = oy;
  if (row > y + 24) {
    y = row - 12;
    // Near the page's end the view is aligned with its last row: row 40 of a 45-row page first
    // gives y = 28, then 20, showing rows 20-44.
    if (pageHeight < row + 13) y = pageHeight - 25;
  }
  if (row < y) y = row < 12 ? 0 : row - 12;
  if (column > x + 79) {
    x = column - 39;
    if (pageWidth < column + 41) x = pageWidth - 80;
  }
  if (column < x) x = column < 39 ? 0 : column - 39;
  // A page smaller than the view makes the subtraction above negative.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x != ox || y != oy) {
    ScrollTo(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    GetOrigin(ox, oy);
  }
  const uint8_t stored = static_cast<uint8_t>(CharAt(column, row));
  const PageState page = PageInfo();
  // Saved so that later page output keeps its own colours. On monochrome screens the green or red
  // request has no effect and brightness alone sets the marker off.
  PushAttribute();
  screenOps.SetForeground(colour);
  screenOps.SetIntensity(0);
  WriteAt(static_cast<int16_t>(column - ox + page.x0), static_cast<int16_t>(row - oy + page.y0),
          std::string(1, static_cast<char>(character)));
  PopAttribute();
  return stored;
}

void MoveRoot() {
  RunCursorCommand(root->firstChild, kDownMarker, Colour::Green, RootMarkerCell, RootCursorAfter,
                   [](TreeNode* c) {
                     RerootAtBranch(c->parentBranch->id);
                     // The height may have changed: size the page anew, so
                     // that no name is cut at its right edge.
                     uint16_t ox = 0, oy = 0;
                     // SetPageGeometry resets the origin to (0, 0), so the user's scroll position
                     // is carried across it.
                     GetOrigin(ox, oy);
                     SetPageGeometry();
                     SetOrigin(ox, oy);
                     RedrawTree();
                   });
}

void SwapBranches() {
  RunCursorCommand(root, kRightMarker, Colour::Red, SwapMarkerCell, SwapCursorAfter,
                   [](TreeNode* c) {
                     // Both children keep the same parent, so no other link needs changing; a
                     // second Enter restores the order.
                     std::swap(c->firstChild, c->secondChild);
                     RedrawTree();
                   });
}

}  // namespace glimdar
