// A data set's page: one self-contained HTML file with the table of its
// reports (sortable by S, D and confidence), each row opening its tree's
// picture inline, the report files and their Newick twins linked.
#pragma once

#include <string>

#include "praxol/report_set.h"
#include "praxol/svg_writer.h"

namespace praxol {

// `svg` gives the pictures' width and confidence level; every tree is
// rooted at its midpoint.
std::string html_page(const ReportSet& set, const SvgOptions& svg);

// NAME.html in the set's folder: the data set's stem, or the report's base
// name when it carries no serial.
std::string html_path(const ReportSet& set);

// A file name as a relative URL.
std::string url_of_file(const std::string& name);

}  // namespace praxol
