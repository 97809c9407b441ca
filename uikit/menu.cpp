/*
 * Runs a pop-up menu from opening to choice: measure the items, save the screen below, draw the
 * box, then loop on GetAll, moving the highlight until an item or a cancel is settled. An Answers
 * object, when there is one, replies instead and nothing is drawn. The highlight lives in the
 * caller's m->cur, and m->y is shifted for titled menus and put back on return. MouseStatus
 * carries the button state from one mouse event to the next, even across calls.
 */
#include "uikit/menu.h"

#include <algorithm>
#include <cstring>

#include "platform/key_codes.h"
#include "platform/platform.h"
#include "uikit/answers.h"
#include "uikit/input.h"
#include "uikit/kit_cells.h"
#include "uikit/kit_memory.h"
#include "uikit/screen_frame.h"

namespace kit {

int MenuDone = 1;
int MouseStatus = 0;

namespace {

// One less than the size of MEN::text, so the last slot stays free for the null; counting stops
// here even without one.
constexpr int kMaxItems = 20;
using plat::chars::kEnter, plat::chars::kEsc;
using plat::scans::kDown, plat::scans::kEnd, plat::scans::kHome, plat::scans::kPgDn,
    plat::scans::kPgUp, plat::scans::kUp;

int item_count(const MEN* m) {
  int n = 0;
  while (n < kMaxItems && m->text[n]) ++n;
  return n;
}

char hot_letter(const char* item) {
  const char* mark = std::strchr(item, kMarker);
  return mark ? mark[1] : 0;
}

// The box text: with a title an empty row, the title centred and all of it
// highlighted, an empty row; then one row per item.
void build_box_text(const MEN* m, int n, int w, char* out) {
  char* p = out;
  if (m->title) {
    const int tlen = static_cast<int>(std::strlen(m->title));
    *p++ = '\n';
    const int P = (w - tlen) / 2 - 2;
    for (int i = 0; i < P - 1; ++i) *p++ = ' ';
    for (const char* t = m->title; *t; ++t) {
      *p++ = kMarker;
      *p++ = *t;
    }
    *p++ = '\n';
    *p++ = '\n';
  }
  for (int k = 0; k < n; ++k) {
    const std::size_t len = std::strlen(m->text[k]);
    std::memcpy(p, m->text[k], len);
    p += len;
    *p++ = '\n';
  }
  *p = 0;
}

// Upper bound for build_box_text: a title character takes two bytes because a marker precedes it,
// and an item its length plus a line break. The 8 + w covers the title's padding, its three line
// breaks and the final null.
std::size_t box_text_size(const MEN* m, int n, int w) {
  std::size_t size = 8 + static_cast<std::size_t>(w);
  if (m->title) size += 2 * std::strlen(m->title);
  for (int k = 0; k < n; ++k) size += std::strlen(m->text[k]) + 1;
  return size;
}

}  // namespace

int Menu(MEN* m) {
  if (const Answers* a = answers()) return a->menu(m);
  const int16_t y_at_entry = m->y;
  const int n = item_count(m);
  int longest = m->title ? static_cast<int>(std::strlen(m->title)) : 0;
  for (int k = 0; k < n; ++k)
    longest = std::max(longest, static_cast<int>(std::strlen(m->text[k])));
  const int w = (m->title || n > 0) ? 1 + longest : 0;
  const int x = m->x;
  const int top = m->y;
  // A title block takes three rows. With top 3 and 5 items it fills rows 4 to 6, the items 7 to
  // 11, and the frame closes on 12.
  const int bottom = m->title ? top + n + 4 : top + n + 1;

  auto give_up = [&]() {
    m->cur = 0;
    m->y = y_at_entry;
    return 0;
  };

  // At least one byte is requested, because an empty KitBuffer tests false and a menu without
  // items would look like a memory failure.
  KitBuffer<char> hot(std::max(n, 1));
  if (!hot) return give_up();
  for (int k = 0; k < n; ++k) hot[k] = hot_letter(m->text[k]);
  m->cur = static_cast<int16_t>(std::clamp<int>(m->cur, n > 0 ? 1 : 0, n));

  // Two columns and one row beyond the box, since the shadow falls there and must be saved and
  // restored with it.
  const int sx1 = x + w + 2, sy1 = bottom + 1;
  KitBuffer<plat::Cell> saved(m->option ? rect_cells(x, top, sx1, sy1) : 0);
  if (m->option && !saved) return give_up();
  if (MenuDone) {
    if (m->option) get_cells(x, top, sx1, sy1, saved.data);
    KitBuffer<char> text(box_text_size(m, n, w));
    if (!text) return give_up();
    build_box_text(m, n, w, text.data);
    // A failure may come from the shadow, after the box is already drawn, so the saved screen goes
    // back first.
    if (txt_scre(x, top, x + w, bottom, text.data, COLORS[pal::kMenuText], COLORS[pal::kShadow],
                 COLORS[pal::kMarked])) {
      if (m->option) put_cells(x, top, sx1, sy1, saved.data);
      return give_up();
    }
    // These three columns of the bottom frame are the ones tested below for a cancel by mouse.
    if (MouseInst) Text(x + w - 3, bottom, "Esc", COLORS[pal::kMarked]);
    MenuDone = 1;
  }
  // From here on item k is on row y + k in both kinds of menu.
  if (m->title) m->y = static_cast<int16_t>(m->y + 3);
  const int y = m->y;

  int chosen = -1;
  int painted = 0;
  while (chosen < 0) {
    if (n > 0) {
      ch_color(x + 1, y + m->cur, x + w - 1, COLORS[pal::kMenuBar]);
      if (painted && painted != m->cur)
        ch_color(x + 1, y + painted, x + w - 1, COLORS[pal::kMenuText]);
      painted = m->cur;
    }
    if (MouseInst) ShowMouse();
    const int* ev = GetAll();
    if (MouseInst) HideMouse();

    if (ev[0] == 0) {
      const int c = ev[1];
      if (c == kEnter) {
        chosen = m->cur;
      } else if (c == kEsc) {
        chosen = 0;
      } else if (c == 0) {
        switch (ev[2]) {
          case kHome:
          case kPgUp:
            if (n > 0) m->cur = 1;
            break;
          case kEnd:
          case kPgDn:
            m->cur = static_cast<int16_t>(n);
            break;
          case kUp:
            if (n > 0) m->cur = static_cast<int16_t>(m->cur == 1 ? n : m->cur - 1);
            break;
          case kDown:
            if (n > 0) m->cur = static_cast<int16_t>(m->cur == n ? 1 : m->cur + 1);
            break;
          default:
            plat::beep();
        }
      } else {
        // An upper-case hot letter answers both cases; digits and lower-case
        // letters only themselves (a capital 'U' must not pick the '5' item);
        // items without one never answer.
        const int twin = (c >= 'a' && c <= 'z') ? c - 32 : c;
        int found = 0;
        for (int k = 0; k < n && !found; ++k)
          if (hot[k] && (hot[k] == c || hot[k] == twin)) found = k + 1;
        // A hot letter first moves the bar to its item; pressed again there, it chooses. When two
        // items share a letter, the first one wins.
        if (!found)
          plat::beep();
        else if (found != m->cur)
          m->cur = static_cast<int16_t>(found);
        else
          chosen = found;
      }
      continue;
    }

    const int buttons = ev[1];
    const int c = ev[2] + 1, r = ev[3] + 1;
    if (x < c && c < x + w) {
      if (y < r && r <= y + n) {
        const int k = r - y;
        // Choosing needs an earlier mouse event with no button down, so dragging a held button
        // moves the bar without choosing anything.
        if (buttons == 1) {
          if (MouseStatus == 0 && k == m->cur)
            chosen = k;  // the second press on the highlighted item
          else if (k != m->cur)
            m->cur = static_cast<int16_t>(k);
        } else if (buttons == 2) {
          m->cur = static_cast<int16_t>(k);
        }
      } else if (buttons == 2 && MouseStatus == 0 && r == y + n + 1 && c >= x + w - 3 &&
                 c <= x + w - 1) {
        chosen = 0;
      } else if (r <= y) {
        if (n > 0) m->cur = 1;
      } else if (r > y + n) {
        m->cur = static_cast<int16_t>(n);
      }
    }
    // Also runs after a choice by mouse, so the press that closed this menu is still marked as
    // held when the next one opens and cannot choose there.
    MouseStatus = buttons ? 1 : 0;
  }

  if (m->option) put_cells(x, top, sx1, sy1, saved.data);
  // A cancel stores 0, which the clamp turns into item 1 at the next opening.
  m->cur = static_cast<int16_t>(chosen);
  m->y = y_at_entry;
  return chosen;
}

}  // namespace kit
