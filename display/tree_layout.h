// Page size, node positions and the cladogram drawing of the tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/tree_model.h"

namespace glimdar {

constexpr uint16_t rootColumn = 6;
constexpr uint16_t levelWidth = 16;

extern uint16_t pageWidth;
extern uint16_t pageHeight;

// pageWidth and pageHeight from the tree; SetPageGeometry also sizes the page.
void ComputePageGeometry();
void SetPageGeometry();
void LayoutTree();
void DrawSubtree(TreeNode* x);
void RedrawTree();

// Decimal places of a label: 4 below 10, 3 below 100, else 2.
int LabelDecimals(double length);

// A label as the pieces written on the node's row: each a text (bytes of
// code page 437) and the page column of its first character. Cells between
// the pieces keep what was drawn there before.
struct PlacedText {
  int column = 0;
  std::string text;
};
std::vector<PlacedText> BranchLabel(const TreeNode& x);
std::vector<PlacedText> RootLabel(const TreeBranch& rootBranch);

}  // namespace glimdar
