/*
 * Lays items out in a scrolling grid, moves a bar over it and returns the choice: the item number
 * from 1, 0 for Esc or an empty menu, -1 for an exit key, whose character is then in menuLastKey.
 * In the key loop the hook sees a key first, then MoveBar picks the new item and BringBarIntoView
 * scrolls or redraws. Callers set menuKeyHook and menuExitKeys beforehand; the hook is cleared on
 * return, the exit keys are not. The cells under the menu are not put back.
 */
#include "display/toolkit/popup_menu.h"

#include <algorithm>
#include <cstring>

#include "display/key_input.h"
#include "platform/key_codes.h"

namespace glimdar {

MenuKeyHook menuKeyHook = nullptr;
std::bitset<256> menuExitKeys;
uint8_t menuLastKey = 0;
MenuColours menuColours = {Colour::Brown, Colour::Blue,  0, Colour::White, Colour::Cyan, 0,
                           Colour::Black, Colour::White, 1, Colour::Green};

namespace {

using plat::scans::kDown, plat::scans::kEnter, plat::scans::kEsc, plat::scans::kLeft,
    plat::scans::kPgDn, plat::scans::kPgUp, plat::scans::kRight, plat::scans::kUp;

struct ItemPlace {
  int row;     // row in the item grid
  int offset;  // column offset in the menu area
  // Points into the caller's block, which must outlive the menu.
  const char* text;
  int length;
};

// One call of the menu: its table and the geometry the key loop works with.
struct Menu {
  std::vector<ItemPlace> items;
  int n, w, r, c;
  int top = 0;  // first visible grid row
  int bar = 0;
};

void UseItemColours() {
  screenOps.SetForeground(menuColours.itemFg);
  screenOps.SetBackground(menuColours.itemBg);
  screenOps.SetIntensity(menuColours.itemIntensity);
}

void UseFrameColours(uint8_t intensity) {
  screenOps.SetForeground(menuColours.frameFg);
  screenOps.SetBackground(menuColours.frameBg);
  screenOps.SetIntensity(intensity);
}

void WriteItem(const Menu& m, int i) {
  const ItemPlace& it = m.items[i];
  const auto row = static_cast<int16_t>(it.row - m.top);
  screenOps.ClearAt(static_cast<int16_t>(it.offset), row, static_cast<uint16_t>(m.w));
  WriteAt(static_cast<int16_t>(it.offset), row,
          std::string_view(it.text, static_cast<size_t>(it.length)));
}

void DrawItemsFrom(const Menu& m, int k) {
  for (int i = k; i < std::min(k + m.c * m.r, m.n); ++i) WriteItem(m, i);
}

void DrawGridRow(const Menu& m, int gridRow) {
  for (int i = gridRow * m.c; i < std::min((gridRow + 1) * m.c, m.n); ++i) WriteItem(m, i);
}

// Changes colours only, and over the item's own text rather than its whole cell.
void Paint(const Menu& m, int i, bool onBar) {
  const ItemPlace& it = m.items[i];
  const auto row = static_cast<int16_t>(it.row - m.top);
  if (onBar)
    SetAttributes(static_cast<int16_t>(it.offset), row, static_cast<uint16_t>(it.length),
                  menuColours.barFg, menuColours.barBg, menuColours.barIntensity, 1);
  else
    SetAttributes(static_cast<int16_t>(it.offset), row, static_cast<uint16_t>(it.length),
                  menuColours.itemFg, menuColours.itemBg, menuColours.itemIntensity, 1);
}

bool MoveBar(Menu& m, uint8_t scan) {
  const int page = m.c * m.r;
  switch (scan) {
    case kDown:
      // With no item straight below, the bar goes to the last one: among 12 items in 5 columns, 8
      // + 5 is past the end, so it moves to 11.
      m.bar = m.bar + m.c < m.n ? m.bar + m.c : m.n - 1;
      return true;
    case kUp:
      m.bar = m.bar >= m.c ? m.bar - m.c : 0;
      return true;
    case kRight:
      m.bar = m.bar + 1 < m.n ? m.bar + 1 : 0;
      return true;
    case kLeft:
      m.bar = m.bar > 0 ? m.bar - 1 : m.n - 1;
      return true;
    case kPgDn:
      // Pages only when items remain after the next page, so bar + page stays in range. With 5
      // columns and 10 rows, 120 items page from top 0 to 10, while 100 items send the bar to the
      // last one.
      if ((m.top + 2 * m.r) * m.c < m.n) {
        m.bar += page;
        m.top += m.r;
      } else {
        m.bar = m.n - 1;
      }
      return true;
    case kPgUp:
      if (m.top >= m.r) {
        m.bar -= page;
        m.top -= m.r;
      } else {
        m.bar = 0;
      }
      return true;
    default:
      return false;
  }
}

// p is the item the bar came from. A jump to either end or a page move redraws the items, a bar
// one row outside the view scrolls by that row, and otherwise the screen is left alone.
void BringBarIntoView(Menu& m, int p) {
  const int page = m.c * m.r;
  const int barRow = m.items[m.bar].row;
  if (m.bar == 0 && p > 1) {
    m.top = 0;
    DrawItemsFrom(m, 0);
  } else if (m.bar == m.n - 1 && p < m.n - 2) {
    if (page < m.n) {
      m.top = barRow - m.r + 1;
      DrawItemsFrom(m, m.top * m.c);
      const ItemPlace& last = m.items[m.bar];
      const WindowBounds win = CurrentWindow();
      // Items clear only their own cells, so a short last row would keep old text on its right:
      // index 51 in 5 columns of 15 ends at 30, leaving 45 of 75 cells to clear.
      const int rest = win.right - win.left + 1 - (last.offset + m.w);
      if (rest > 0)
        screenOps.ClearAt(static_cast<int16_t>(last.offset + m.w), static_cast<int16_t>(m.r - 1),
                          static_cast<uint16_t>(rest));
    } else {
      m.top = 0;
      DrawItemsFrom(m, 0);
    }
  } else if (m.bar - p == page || p - m.bar == page) {
    // For a page key MoveBar has already changed top.
    DrawItemsFrom(m, m.top * m.c);
  } else if (barRow == m.top + m.r) {
    screenOps.ScrollWindowUp(1);
    ++m.top;
    DrawGridRow(m, barRow);
  } else if (barRow == m.top - 1) {
    screenOps.ScrollWindowDown(1);
    --m.top;
    DrawGridRow(m, barRow);
  }
}

}  // namespace

void InitPopupMenu() {
  if (colourScreen)
    menuColours = {Colour::Brown, Colour::Blue,  0, Colour::White, Colour::Cyan, 0,
                   Colour::Black, Colour::White, 1, Colour::Green};
  else
    menuColours = {Colour::White, Colour::Black, 1, Colour::Black, Colour::White, 1,
                   Colour::White, Colour::Black, 0, Colour::Black};
}

int16_t PopupMenu(const char* items, uint16_t itemLength, uint16_t n, uint16_t w, uint16_t left,
                  uint16_t top, uint16_t r, uint16_t c, uint8_t frameStyle) {
  if (n == 0 || r == 0 || c == 0) {
    menuKeyHook = nullptr;
    return 0;
  }
  Menu m{{}, n, w, r, c};
  m.items.reserve(n);
  const size_t maxLength = std::min<size_t>(itemLength, 80);
  for (int i = 0; i < n; ++i) {
    const char* text = items + static_cast<size_t>(i) * itemLength;
    m.items.push_back({i / c, (i % c) * w, text, static_cast<int>(strnlen(text, maxLength))});
  }
  PushAttribute();
  SaveCursor();
  PushWindow();

  // Where cells are wider than items, the last column drops the gap and the closing zero: 12
  // columns of 4 from 10 with length 3 end at 10 + 44 + 1 = 55. Otherwise cells count in full: 5
  // of 15 from 3 end at 77.
  const int right = w > itemLength ? left + (c - 1) * w + itemLength - 2 : left + c * w - 1;
  SetWindow(static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
            static_cast<int16_t>(top + r - 1));
  UseItemColours();
  screenOps.ClearWindow();
  screenOps.SetCursorType(2);
  const auto frame = [&](uint8_t intensity) {
    PushAttribute();
    UseFrameColours(intensity);
    DrawFrame(static_cast<int16_t>(left - 1), static_cast<int16_t>(top - 1),
              static_cast<int16_t>(right + 1), static_cast<int16_t>(top + r), frameStyle);
    PopAttribute();
  };
  if (frameStyle != 0) frame(menuColours.frameIntensity);
  DrawItemsFrom(m, 0);
  Paint(m, 0, true);

  int16_t result = 0;
  for (;;) {
    const KeyPress key = ReadKey();
    // Runs before the bar moves, with the item it is on now; a hook that draws must itself put
    // back screen, window and colours.
    if (menuKeyHook != nullptr) menuKeyHook(key.scan, static_cast<uint16_t>(m.bar + 1));
    const int p = m.bar;
    if (MoveBar(m, key.scan)) {
      Paint(m, p, false);
      BringBarIntoView(m, p);
      Paint(m, m.bar, true);
    }
    if (key.scan == kEnter) {
      result = static_cast<int16_t>(m.bar + 1);
      menuLastKey = 13;
      break;
    }
    if (key.scan == kEsc) {
      Paint(m, m.bar, false);
      result = 0;
      menuLastKey = 27;
      break;
    }
    // Tested by character, and after Enter and Esc, which an exit key therefore cannot override.
    if (menuExitKeys[key.ch]) {
      result = -1;
      menuLastKey = key.ch;
      break;
    }
  }

  // On a monochrome screen the frame is left behind in intensity 1 once the menu ends.
  if (!colourScreen && frameStyle != 0) frame(1);
  PopWindow();
  RestoreCursor();
  PopAttribute();
  menuKeyHook = nullptr;
  return result;
}

int16_t PopupMenu(const std::vector<std::string>& items, uint16_t itemLength, uint16_t w,
                  uint16_t left, uint16_t top, uint16_t r, uint16_t c, uint8_t frameStyle) {
  std::string block;
  for (const std::string& s : items) {
    std::string item = s.substr(0, itemLength);
    // Pads with zeros to the fixed stride, so that strnlen finds the item's end: length 5 turns
    // abc into abc and two zeros.
    item.resize(itemLength, '\0');
    block += item;
  }
  return PopupMenu(block.data(), itemLength, static_cast<uint16_t>(items.size()), w, left, top, r,
                   c, frameStyle);
}

}  // namespace glimdar
