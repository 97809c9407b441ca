// The picker's pure rules, apart from the screen so they can be checked
// on their own.
#pragma once

#include <string>

namespace kit {

struct PickerLayout {
  int Columns;
  int Heigth;
};

// 1 to 5 balanced columns of at most 22 rows; from 89 entries on five
// columns of 22 and the list scrolls.
PickerLayout picker_layout(int number_of_files);

// Display order of two Buffer names (directories carry their leading byte 7):
// ".." first, then ascending bytes, so directories come before files.
bool picker_before(const char* a, const char* b);

// The 13 characters of an entry's row; a name too long for it ends in a mark.
std::string picker_row_text(const char* name);

constexpr unsigned char kCutMark = 0xAF;  // '>>' in the screen font

}  // namespace kit
