// The two file commands: saving the drawing and loading another report.
#pragma once

#include <cstdint>
#include <string>

namespace glimdar {

// Width of the strips a saved drawing is cut into, for paper of limited width.
constexpr uint16_t kStripWidth = 120;

// Appends the whole page to "GLIMDAR.OUT" in the current directory; when it
// cannot, a notice names the file and the reason until a key is pressed.
void SaveTreePicture();
// The same into any file, without the notice; the strips of one picture
// follow each other and go in one write, so the file gets the whole picture
// or nothing. False, with *why, when it cannot be written.
bool SavePageInStrips(const std::string& fileName, std::string* why);

// "change Tree data": frees the tree, picks and reads another report, draws it.
void ReloadTreeData();

}  // namespace glimdar
