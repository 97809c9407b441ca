// One-line text editor at the cursor.
#pragma once

#include <cstdint>
#include <string>

namespace glimdar {

// Edits s in a field of `capacity` cells starting at the cursor; Enter keeps
// the edit, Esc or F1 leave s unchanged. Returns the scan code of the key
// that ended the editing.
uint8_t EditLine(std::string& s, uint16_t capacity);

extern bool editInsertMode;  // insert at start-up; Ins switches

}  // namespace glimdar
