// The pop-up menu. A MEN record is both the menu and its memory: `cur`
// keeps the item chosen last, so a menu reopens on it.
#pragma once

#include <cstdint>

namespace kit {

struct MEN {
  int16_t x;
  int16_t y;  // raised by 3 while a titled menu is open, put back on return
  int16_t cur;
  const char* title;     // may be null
  const char* text[21];  // items, ended by the first null; byte 7 marks the hot letter
  int16_t option;        // non-zero: the screen under the menu is put back
};

extern int MenuDone;
extern int MouseStatus;

// The chosen item (1..n), or 0 after a cancel or when memory ran out.
int Menu(MEN* m);

}  // namespace kit
