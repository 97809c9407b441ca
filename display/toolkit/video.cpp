/*
 * Writes characters and attributes straight into the platform's cell array, in which rows follow
 * one another, so a run longer than its row continues on the next. Each routine first limits its
 * count to the cells left on the screen, and reports a change through plat::touch only when cells
 * were written. Windows are not known here: a caller that wants a cut at a window edge must pass
 * it as the count.
 */
#include "display/toolkit/video.h"

#include <algorithm>

#include "platform/platform.h"

namespace glimdar {

namespace {

// Cells from (column, row) to the end of the screen: nothing is written past
// the last cell of video memory.
int CellsLeft(int16_t column, int16_t row) {
  // A start outside the screen leaves no room, which turns the callers' loops into nothing. On an
  // 80 by 25 screen, (78, 24) leaves 2.
  if (column < 0 || row < 0 || column >= plat::kCols || row >= plat::kRows) return 0;
  return (plat::kRows - row) * plat::kCols - column;
}

plat::Cell* CellPtr(int16_t column, int16_t row) {
  return plat::screen() + row * plat::kCols + column;
}

}  // namespace

int16_t VideoWrite(int16_t column, int16_t row, std::string_view text, uint16_t max, uint8_t attr) {
  const int room = CellsLeft(column, row);
  int count = std::min<int>({static_cast<int>(text.size()), max, room});
  const auto zero = text.find('\0');
  if (zero != std::string_view::npos) count = std::min<int>(count, static_cast<int>(zero));
  plat::Cell* p = room > 0 ? CellPtr(column, row) : nullptr;
  for (int i = 0; i < count; ++i) {
    p[i].ch = static_cast<uint8_t>(text[i]);
    p[i].attr = attr;
  }
  if (count > 0) plat::touch();
  const int16_t after = static_cast<int16_t>(column + count);
  // The cursor moves even when nothing was written, provided the row exists; the returned column
  // is not clamped.
  if (row >= 0 && row < plat::kRows)
    plat::set_cursor(std::clamp<int>(after, 0, plat::kCols - 1), row);
  return after;
}

void VideoSetAttributes(int16_t column, int16_t row, uint16_t n, uint8_t attr) {
  const int count = std::min<int>(n, CellsLeft(column, row));
  if (count <= 0) return;
  plat::Cell* p = CellPtr(column, row);
  for (int i = 0; i < count; ++i) p[i].attr = attr;
  plat::touch();
}

void VideoClear(int16_t column, int16_t row, uint16_t n, uint8_t attr) {
  const int count = std::min<int>(n, CellsLeft(column, row));
  if (count <= 0) return;
  plat::Cell* p = CellPtr(column, row);
  // Code 0 rather than a space is stored, and attr still colours the emptied cells.
  for (int i = 0; i < count; ++i) p[i] = plat::Cell{0, attr};
  plat::touch();
}

}  // namespace glimdar
