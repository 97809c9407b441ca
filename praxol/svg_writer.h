// The phylogram of a report as an SVG 1.1 picture for papers: lengths to
// scale, standard errors as bars, confidence at the nodes, weak branches
// dashed, a scale bar, the names in full and a title; text stays text.
#pragma once

#include <string>
#include <vector>

#include "praxol/report_reader.h"
#include "praxol/rooted_tree.h"

namespace praxol {

// One journal column.
constexpr double kSvgDefaultWidthMm = 85.0;

struct SvgOptions {
  double width_mm = kSvgDefaultWidthMm;
  double threshold = 95.0;  // branches below this confidence are dashed
  // Bootstrap support in percent by report branch index, where the support
  // job has written it; empty, or negative for a branch, when there is none.
  std::vector<double> support;
  std::string id_prefix;        // keeps ids apart when several pictures share a page
  bool xml_declaration = true;  // false inside an HTML page
};

struct SvgPicture {
  std::string text;
  double width_mm = 0.0, height_mm = 0.0;
  bool widened = false;  // the names needed more than the width asked for
};

// `file_name` is the report's name as listed ("PRIM0003.tre"); it names
// the data set and the report in the title.
SvgPicture svg_picture(const Report& r, const RootPlace& root, const std::string& file_name,
                       const SvgOptions& options);

// The title's lines: data set and kind of tree; correction, S and, for a
// candidate, D ± sD with its significance (UTF-8, not escaped).
std::vector<std::string> picture_title(const Report& r, const std::string& file_name);

// The report's path with the extension "svg".
std::string svg_path(const std::string& report_path);

// Estimated advance of UTF-8 text in a sans-serif face, in units of the
// font size.
double text_width_em(const std::string& utf8);

}  // namespace praxol
