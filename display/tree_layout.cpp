#include "display/tree_layout.h"

#include <algorithm>
#include <cstdio>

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
  // The label keeps to the cells between the parent's corner and the
  // child's joint or name, so that no line of the tree is lost to it.
  const int first = x.parent->col + 1, last = x.col - 1;
  const LabelNumbers v = FitLabelNumbers(b.length, b.stdError, last - first + 1);
  const int lenSize = static_cast<int>(v.length.size());
  const int errSize = static_cast<int>(v.error.size());
  // The sign on the midpoint of the line where the numbers leave room,
  // else as near to it as they do.
  int mid = (x.col + x.parent->col) / 2;
  mid = std::max(mid, first + lenSize);
  mid = std::min(mid, last - errSize);
  const int lenCol = mid - (lenSize > 6 ? lenSize : 6);
  const int closeCol = mid + 1 + (errSize > 6 ? errSize : 6);
  std::vector<PlacedText> pieces;
  if (lenCol - 1 >= first) pieces.push_back({lenCol - 1, "<"});
  pieces.push_back({mid - lenSize, v.length});
  pieces.push_back({mid, std::string(1, kPlusMinus)});
  pieces.push_back({mid + 1, v.error});
  if (closeCol <= last) pieces.push_back({closeCol, ">"});
  return pieces;
}

std::vector<PlacedText> RootLabel(const TreeBranch& rootBranch) {
  // The length fills the columns left of the root's joint, which the sign
  // covers; the error stops short of the nearest node to the right.
  const LabelNumbers v =
      FitLabelNumbers(rootBranch.length, rootBranch.stdError, rootColumn, levelWidth - 1);
  const int lenSize = static_cast<int>(v.length.size());
  return {{rootColumn - lenSize, v.length},
          {rootColumn, std::string(1, kPlusMinus)},
          {rootColumn + 1, v.error}};
}

std::string ShortReal(double value, int mantissaDecimals) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*e", mantissaDecimals, value);
  std::string t = buf;
  const size_t e = t.find('e');
  if (e == std::string::npos) return t;  // inf, nan
  std::string exponent = t.substr(e + 1);
  const bool negative = exponent[0] == '-';
  exponent.erase(0, 1);
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return t.substr(0, e) + "e" + (negative ? "-" : "") + exponent;
}

LabelNumbers FitLabelNumbers(double length, double error, int room, int errorRoom) {
  auto fits = [&](const LabelNumbers& v) {
    if (errorRoom < 0) return static_cast<int>(v.length.size() + 1 + v.error.size()) <= room;
    return static_cast<int>(v.length.size()) <= room &&
           static_cast<int>(v.error.size()) <= errorRoom;
  };
  // Fewer decimals first (both numbers keep the same number), then the
  // short exponent form.
  for (int d = LabelDecimals(length); d >= 0; --d) {
    const LabelNumbers v{FormatFixed(length, 5, static_cast<uint16_t>(d)),
                         FormatFixed(error, 5, static_cast<uint16_t>(d))};
    if (fits(v)) return v;
  }
  for (int m = 1; m >= 0; --m) {
    const LabelNumbers v{ShortReal(length, m), ShortReal(error, m)};
    if (fits(v) || m == 0) return v;
  }
  return {};
}

}  // namespace glimdar
