/*
 * Draws the laid-out tree as line characters and labels on the text page. RedrawTree computes the
 * layout, clears page and window, then draws recursively from root; it does not size the page, so
 * SetPageGeometry must be called when the dimensions may have changed.
 */
#include <string>

#include "display/text_page.h"
#include "display/toolkit/screen.h"
#include "display/tree_layout.h"

namespace glimdar {

namespace {

const char kVertical = static_cast<char>(0xB3);
const char kHorizontal = static_cast<char>(0xC4);
const char kUpperEnd = static_cast<char>(0xDA);
const char kLowerEnd = static_cast<char>(0xC0);
const char kJoint = static_cast<char>(0xB4);

void PutPieces(uint16_t row, const std::vector<PlacedText>& pieces) {
  for (const PlacedText& p : pieces) {
    // Only absurdly long numbers reach left of the page; their front is lost.
    std::string text = p.text;
    int column = p.column;
    if (column < 0) {
      // At column -3, "12345" is reduced to "45" and placed at column 0.
      text.erase(0, static_cast<size_t>(-column));
      column = 0;
    }
    PutText(static_cast<uint16_t>(column), row, text);
  }
}

void PutLine(TreeNode* x, TreeNode* child) {
  // Fills only the columns strictly between the two nodes: 10 and 15 give four characters. The
  // test also keeps a negative length from turning into a huge size_t.
  if (x->col + 1 < child->col)
    PutText(static_cast<uint16_t>(x->col + 1), child->row,
            std::string(static_cast<size_t>(child->col - x->col - 1), kHorizontal));
}

}  // namespace

void SetPageGeometry() {
  ComputePageGeometry();
  SetPageSize(pageWidth, pageHeight);
  SetViewWindow(0, 0, 79, 24);
  SetOrigin(0, 0);
}

// Expects firstChild above secondChild. A parent draws its lines before descending, so a child's
// label overwrites the line it lies on.
void DrawSubtree(TreeNode* x) {
  if (x != root && x->parent != root) PutPieces(x->row, BranchLabel(*x));
  if (x->isOtu) {
    PutText(static_cast<uint16_t>(x->col + 1), x->row, *x->name);
    return;
  }
  TreeNode* f = x->firstChild;
  TreeNode* s = x->secondChild;
  for (int r = f->row + 1; r < s->row; ++r)
    PutText(x->col, static_cast<uint16_t>(r), std::string(1, kVertical));
  // The corners follow the joint, so a corner wins if both fall on the same row.
  PutText(x->col, x->row, std::string(1, kJoint));
  PutText(x->col, s->row, std::string(1, kLowerEnd));
  PutText(x->col, f->row, std::string(1, kUpperEnd));
  PutLine(x, f);
  PutLine(x, s);
  DrawSubtree(f);
  DrawSubtree(s);
}

void RedrawTree() {
  LayoutTree();
  ClearPage();
  screenOps.ClearWindow();
  DrawSubtree(root);
  // The halves carry the same values; the label stands once, at the root.
  PutPieces(root->row, RootLabel(*root->firstChild->parentBranch));
  screenOps.SetCursorType(2);
}

}  // namespace glimdar
