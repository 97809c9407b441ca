/*
 * Paints the backdrop, the banner lines, single rows of text and the menu bar through put_cells,
 * with most attributes looked up in the palette COLORS points at. The console helpers at the end
 * work on plat's cursor and text attribute instead.
 */
#include "uikit/screen_frame.h"

#include "platform/platform.h"
#include "uikit/input.h"
#include "uikit/kit_cells.h"
#include "uikit/kit_memory.h"

namespace kit {

uint8_t POLYCOLORS[pal::kSlots] = {0x7E, 0x30, 0x4E, 0x08, 0x1F, 0x3F, 0x1E, 0x19, 0x1F, 0x1F,
                                   0x0F, 0x1E, 0x17, 0x10, 0x1F, 0x4F, 0x30, 0x3B, 0x03, 0x0B,
                                   0x3F, 0x0F, 0x0F, 0x07, 0x07, 0x0E, 0x07, 0x07, 0x07};
uint8_t MONOCOLORS[pal::kSlots] = {0x10, 0x10, 0x1F, 0x00, 0x01, 0x1E, 0x0F, 0x00, 0x10, 0x1F,
                                   0x0F, 0x10, 0x10, 0x10, 0x1F, 0x0F, 0x71, 0x79, 0x70, 0x09,
                                   0x01, 0x70, 0x0F, 0x07, 0x07, 0x0E, 0x07, 0x07, 0x07};
uint8_t* COLORS = POLYCOLORS;

namespace {

// A banner shows exactly 80 cells: Text stops there, the blanks pad a short one.
void banner(int row, std::string_view text) {
  std::string line(text);
  line.append(plat::kCols, ' ');
  // Text takes its highlight from the kMarked slot, so the banner's own colour is lent to that
  // slot for one call.
  const uint8_t saved = COLORS[pal::kMarked];
  COLORS[pal::kMarked] = COLORS[pal::kBannerMarked];
  Text(1, row, line, COLORS[pal::kBanner]);
  COLORS[pal::kMarked] = saved;
}

}  // namespace

void initial(std::string_view Mot, std::string_view Upper, std::string_view Down) {
  // The palette comes first because the drawing reads it, and the banners follow Motif because it
  // covers the whole screen.
  COLORS = POLYCOLORS;
  Motif(Mot);
  banner(1, Upper);
  banner(plat::kRows, Down);
  MouseInst = InitMouse();
}

void Motif(std::string_view motif) {
  constexpr int kCells = plat::kCols * plat::kRows;
  KitBuffer<plat::Cell> buf(kCells);
  if (!buf) return;
  for (int i = 0; i < kCells; ++i) {
    // The pattern runs on across row ends: with 3 characters, row 2 starts with the third, as 80 %
    // 3 is 2.
    buf[i].ch = motif.empty() ? ' ' : static_cast<uint8_t>(motif[i % motif.size()]);
    buf[i].attr = COLORS[pal::kBackground];
  }
  put_cells(1, 1, plat::kCols, plat::kRows, buf.data);
}

void Text(int x, int y, std::string_view t, int color) {
  plat::Cell row[plat::kCols];
  for (auto& c : row) c.attr = static_cast<uint8_t>(color);
  int n = 0;
  for (char ch : t) {
    if (n == plat::kCols) break;
    if (ch == kMarker) {
      row[n].attr = COLORS[pal::kMarked];
      continue;
    }
    row[n++].ch = static_cast<uint8_t>(ch);
  }
  if (n > 0) put_cells(x, y, x + n - 1, y, row);
}

// Marked letters are recognised by their attribute alone. With POLYCOLORS, the bar turns a hot
// letter from 0x3F to 0x1E and menu text turns it back, so those two slots must differ from each
// other and from the plain colours.
void ch_color(int x, int y, int x1, int color) {
  if (x1 < x) return;
  if (x1 - x + 1 > plat::kCols) x1 = x + plat::kCols - 1;
  plat::Cell row[plat::kCols];
  get_cells(x, y, x1, y, row);
  for (int i = 0; i <= x1 - x; ++i) {
    uint8_t& a = row[i].attr;
    if (a == COLORS[pal::kBarMarked]) {
      if (color != COLORS[pal::kMenuBar]) a = COLORS[pal::kMarked];
    } else if (a == COLORS[pal::kMarked]) {
      if (color != COLORS[pal::kMenuText]) a = COLORS[pal::kBarMarked];
    } else {
      a = static_cast<uint8_t>(color);
    }
  }
  put_cells(x, y, x1, y, row);
}

void gotoxy(int x, int y) {
  plat::set_cursor(x - 1, y - 1);
}

// Keeps the background bits: 0x1F with colour 4 becomes 0x14.
void textcolor(int color) {
  plat::set_text_attr(static_cast<uint8_t>((plat::text_attr() & 0x70) | (color & 0x8F)));
}

void textbackground(int color) {
  plat::set_text_attr(static_cast<uint8_t>((plat::text_attr() & 0x8F) | ((color & 7) << 4)));
}

void clrscr() {
  plat::clear_screen();
}

}  // namespace kit
