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

// A branch's two numbers as a label shows them: in fixed-point form with the
// decimals of LabelDecimals, or fewer, or else in a short exponent form
// ("1.2e38"), whatever first fits `room` columns with the sign between them
// (errorRoom < 0), or `room` for the length and errorRoom for the error.
struct LabelNumbers {
  std::string length, error;
};
LabelNumbers FitLabelNumbers(double length, double error, int room, int errorRoom = -1);
// The value as mantissa (with that many decimals) 'e' exponent, no '+'.
std::string ShortReal(double value, int mantissaDecimals);

}  // namespace glimdar
