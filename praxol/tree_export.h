// Writing the shown tree out: Newick beside the report, and the phylogram
// as text appended to a file in the current folder.
#pragma once

#include <string>

#include "praxol/phylogram.h"
#include "praxol/report_reader.h"
#include "praxol/rooted_tree.h"

namespace praxol {

constexpr char kPictureFile[] = "PRAXOL.OUT";

// A name as Newick needs it: quoted (quotes doubled) when it holds blanks,
// punctuation of the format, or is empty.
std::string newick_name(const std::string& name);

// The rooted tree in Newick with lengths and [&se=...,conf=...] comments,
// ending with ";".
std::string newick_text(const Report& r, const RootPlace& root);

// The report's path with the extension "nwk".
std::string newick_path(const std::string& report_path);

// CR LF line ends; false when the file could not be written.
bool write_newick(const std::string& path, const std::string& text);
// The picture in UTF-8 with LF line ends, after the title (host bytes), in
// one write: the file gets all of it or nothing. False, with *why naming the
// file and the reason, when the file could not be written.
bool append_picture(const std::string& path, const std::string& title, const Phylogram& pg,
                    std::string* why = nullptr);

}  // namespace praxol
