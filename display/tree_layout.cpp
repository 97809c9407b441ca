#include "display/tree_layout.h"

#include "display/text_page.h"

namespace glimdar {

uint16_t pageWidth = 0;
uint16_t pageHeight = 0;

namespace {

constexpr char kPlusMinus = static_cast<char>(0xF1);

void LayoutNode(TreeNode* x, uint16_t& k) {
  if (x->parent == nullptr) {
    x->col = rootColumn;
  } else {
    x->col = static_cast<uint16_t>(x->parent->col + (x->parent->levels - x->levels) * levelWidth);
  }
  if (x->isOtu) {
    x->col = static_cast<uint16_t>(x->col + 1);
    x->row = static_cast<uint16_t>(2 * k + 1);
    ++k;
    return;
  }
  TreeNode* f = x->firstChild;
  TreeNode* s = x->secondChild;
  LayoutNode(f, k);
  LayoutNode(s, k);
  // The middle row, rounded towards the larger subtree.
  const int sum = f->row + s->row + (f->otuCount > s->otuCount ? 1 : 0);
  x->row = static_cast<uint16_t>(sum / 2);
}

}  // namespace

void ComputePageGeometry() {
  pageWidth = static_cast<uint16_t>(root->levels * levelWidth + rootColumn + maxNameLength + 2);
  pageHeight = static_cast<uint16_t>(2 * otuTotal);
}

void LayoutTree() {
  uint16_t k = 0;
  LayoutNode(root, k);
}

int LabelDecimals(double length) {
  if (length < 10.0) return 4;
  if (length < 100.0) return 3;
  return 2;
}

std::vector<PlacedText> BranchLabel(const TreeNode& x) {
  const TreeBranch& b = *x.parentBranch;
  const int d = LabelDecimals(b.length);
  const std::string len = FormatFixed(b.length, 5, static_cast<uint16_t>(d));
  const std::string err = FormatFixed(b.stdError, 5, static_cast<uint16_t>(d));
  const int lenSize = static_cast<int>(len.size());
  const int errSize = static_cast<int>(err.size());
  // The sign stays on the midpoint of the line; numbers wider than six
  // characters push the brackets outwards instead of into each other.
  const int mid = (x.col + x.parent->col) / 2;
  const int lenCol = mid - (lenSize > 6 ? lenSize : 6);
  const int closeCol = mid + 1 + (errSize > 6 ? errSize : 6);
  std::vector<PlacedText> pieces;
  // A widened label leaves the joints at the ends of its line alone.
  if (lenCol - 1 > x.parent->col) pieces.push_back({lenCol - 1, "<"});
  pieces.push_back({lenCol, len});
  pieces.push_back({mid, std::string(1, kPlusMinus)});
  pieces.push_back({mid + 1, err});
  if (closeCol < x.col) pieces.push_back({closeCol, ">"});
  return pieces;
}

std::vector<PlacedText> RootLabel(const TreeBranch& rootBranch) {
  const int d = LabelDecimals(rootBranch.length);
  const std::string len = FormatFixed(rootBranch.length, 5, static_cast<uint16_t>(d));
  const std::string err = FormatFixed(rootBranch.stdError, 5, static_cast<uint16_t>(d));
  // The sign covers the root's joint unless the length needs that column.
  const int lenSize = static_cast<int>(len.size());
  const int signCol = lenSize > rootColumn ? lenSize : rootColumn;
  return {{rootColumn - 6, len}, {signCol, std::string(1, kPlusMinus)}, {signCol + 1, err}};
}

}  // namespace glimdar
