// The pop-up menu: fixed-width items in one or more columns, a highlight bar
// moved by the arrow and paging keys, scrolling when not all items fit.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "display/toolkit/screen.h"

namespace glimdar {

// Called for every key the menu reads: scan code, item under the bar (from 1).
using MenuKeyHook = void (*)(uint8_t scan, uint16_t item);
extern MenuKeyHook menuKeyHook;  // reset to null when the menu returns
extern std::bitset<256> menuExitKeys;
extern uint8_t menuLastKey;  // 13 Enter, 27 Esc, or the exit character typed

// Colour settings, chosen from colourScreen by InitPopupMenu; intensity
// flags are 0 for bright, 1 for normal.
struct MenuColours {
  Colour itemFg, itemBg;
  uint8_t itemIntensity;
  Colour barFg, barBg;
  uint8_t barIntensity;
  Colour frameFg, frameBg;
  uint8_t frameIntensity;
  Colour spare;  // Green on colour screens, Black otherwise; unused by the menu
};
extern MenuColours menuColours;
void InitPopupMenu();

// items: n consecutive texts of itemLength bytes (each shown up to its first
// zero byte). w: column width; (left, top): top left cell of the menu area of
// r rows by c items; frameStyle 0 none, 1 double, other single, one cell
// outside the area. Returns 1..n for Enter, 0 for Esc, -1 for an exit key.
int16_t PopupMenu(const char* items, uint16_t itemLength, uint16_t n, uint16_t w, uint16_t left,
                  uint16_t top, uint16_t r, uint16_t c, uint8_t frameStyle);
// The same with one string per item (each cut or padded to itemLength).
int16_t PopupMenu(const std::vector<std::string>& items, uint16_t itemLength, uint16_t w,
                  uint16_t left, uint16_t top, uint16_t r, uint16_t c, uint8_t frameStyle);

}  // namespace glimdar
