// The phylogram: the rooted tree drawn to scale into a character page,
// standard errors as whiskers, confidence levels as labels, weak branches
// in another style, a scale bar and the notes under it.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "praxol/report_reader.h"
#include "praxol/rooted_tree.h"

namespace praxol {

// Attributes of the page.
constexpr uint8_t kPageAttr = 0x17;
constexpr uint8_t kWeakAttr = 0x13;
constexpr uint8_t kWhiskerAttr = 0x1E;
constexpr uint8_t kNameAttr = 0x1F;
constexpr uint8_t kLabelAttr = 0x1B;
constexpr uint8_t kMarkAttr = 0x1C;
constexpr uint8_t kWeakSupportAttr = 0x1D;

// Code page 437 characters of the drawing.
// A weak branch's whisker is '=', so the branch still shows as weak where
// its whisker covers all of its line.
constexpr uint8_t kLine = 0xC4, kWeakLine = 0xFA, kWhisker = 0xCD, kWeakWhisker = '=',
                  kVertical = 0xB3, kTop = 0xDA, kBottom = 0xC0, kTee = 0xC3, kJoin = 0xB4,
                  kWhiskerJoin = 0xD8, kWeakSupportLine = '-';

// The columns tree depth is spread over.
constexpr int kTreeWidth = 48;
// Notes under the scale bar, from column 1, keep to the screen's width.
constexpr std::size_t kNoteWidth = 78;

struct Segment {
  int branch;  // report branch index
  int row;
  int from, to;  // columns, inclusive
};

struct Phylogram {
  int width = 0, height = 0;
  std::vector<plat::Cell> cells;  // row-major
  std::vector<Segment> segments;  // drawn lines of the branches, top to bottom
  double scale = 0.0;             // columns per unit of length
  int notes_top = 0;              // first row of the notes under the scale bar

  plat::Cell& at(int col, int row) { return cells[static_cast<std::size_t>(row) * width + col]; }
  const plat::Cell& at(int col, int row) const {
    return cells[static_cast<std::size_t>(row) * width + col];
  }
  std::string row_text(int row) const;  // code page 437, trailing blanks cut
};

// Branches below `threshold` percent (and those whose level is unknown)
// are weak, and so are those whose bootstrap support (by branch index,
// where the twin has it) is below kWeakSupport; each measure has its own
// line. The interior labels give the confidence, or with `support_labels`
// the support.
Phylogram draw_phylogram(const Report& r, const RootPlace& root, double threshold,
                         const std::vector<double>& support = {}, bool support_labels = false);

// The label of a branch's confidence: "97.50", "~97.50" for a rough one,
// "?" when unknown, "" when not tested.
std::string confidence_label(const ReportBranch& b);
bool weak_branch(const ReportBranch& b, double threshold);
// "87" for a branch with support; "" otherwise.
std::string support_label(const std::vector<double>& support, int k);

// Length of the scale bar: 1, 2 or 5 times a power of ten, at most a
// third of the longest depth.
double scale_bar_length(double max_depth);
// Its label, with just the decimals it needs ("0.05", "2").
std::string scale_bar_text(double v);

}  // namespace praxol
