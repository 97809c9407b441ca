// The two file commands: saving the drawing and loading another report.
#pragma once

#include <cstdint>
#include <string>

namespace glimdar {

// Width of the strips a saved drawing is cut into, for paper of limited width.
constexpr uint16_t kStripWidth = 120;

// Appends the whole page to "GLIMDAR.OUT" in the current directory.
void SaveTreePicture();
// The same into any file; the strips of one picture follow each other.
void SavePageInStrips(const std::string& fileName);

// "change Tree data": frees the tree, picks and reads another report, draws it.
void ReloadTreeData();

}  // namespace glimdar
