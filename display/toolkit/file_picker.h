// The full-screen file chooser: files matching a wildcard, then directories,
// in a five-column list; drive menu, wildcard editor, viewer and help.
#pragma once

#include <string>

#include "display/toolkit/line_editor.h"

namespace glimdar {

extern std::string pickerTitle;     // row 0
extern std::string pickerFootLine;  // row 24
extern std::string pickerPath;      // host directory, always ending in '/'
extern std::string pickerWildcard;  // "*.*" at start, at most 12 characters
constexpr uint16_t kWildcardCapacity = 12;

// pickerPath := the current directory of the current drive.
void InitFilePicker();

// The banner line glimdar puts into pickerTitle: "  GLIMDAR ver. 2.01",
// blanks, the package's credit text; 79 characters in all.
std::string GlimdarTitleLine();

// Returns the chosen file's full path. Esc in the list ends the program with
// status 1. A file that cannot be opened is reported and the list stays.
void FilePicker(std::string& result);

}  // namespace glimdar
