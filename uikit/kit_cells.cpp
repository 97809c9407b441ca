/*
 * Copies rectangles of cells, row by row, between the screen and a buffer. The buffer index also
 * advances over off-screen cells, so a clipped rectangle keeps its layout and both directions
 * agree on it.
 */
#include "uikit/kit_cells.h"

namespace kit {

namespace {

bool on_screen(int col, int row) {
  return col >= 1 && col <= plat::kCols && row >= 1 && row <= plat::kRows;
}

}  // namespace

void get_cells(int x, int y, int x1, int y1, plat::Cell* buf) {
  int i = 0;
  for (int row = y; row <= y1; ++row)
    for (int col = x; col <= x1; ++col, ++i)
      if (on_screen(col, row)) buf[i] = plat::cell(col - 1, row - 1);
}

void put_cells(int x, int y, int x1, int y1, const plat::Cell* buf) {
  int i = 0;
  for (int row = y; row <= y1; ++row)
    for (int col = x; col <= x1; ++col, ++i)
      if (on_screen(col, row)) plat::cell(col - 1, row - 1) = buf[i];
  plat::touch();
}

}  // namespace kit
