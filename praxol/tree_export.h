// Writing the shown tree out: the report's Newick twin beside it, and the
// phylogram as text appended to a file in the current folder.
#pragma once

#include <string>
#include <vector>

#include "praxol/phylogram.h"
#include "praxol/report_reader.h"
#include "praxol/rooted_tree.h"

namespace praxol {

constexpr char kPictureFile[] = "PRAXOL.OUT";

// The report's tree as the analysis writes it beside the report: the same
// text, but for the count of saturated pairs, which no report holds. With
// the support read from the twin (by branch index), it is the support
// job's twin, so writing it again loses nothing.
std::string newick_text(const Report& r, const std::vector<double>& support = {});

// The report's path with the extension "nwk".
std::string newick_path(const std::string& report_path);

// The Newick text as it is (LF), written whole; false when the file could
// not be written.
bool write_newick(const std::string& path, const std::string& text);
// The picture in UTF-8 with LF line ends, after the title (host bytes), in
// one write: the file gets all of it or nothing. False, with *why naming the
// file and the reason, when the file could not be written.
bool append_picture(const std::string& path, const std::string& title, const Phylogram& pg,
                    std::string* why = nullptr);

}  // namespace praxol
