// Rectangle copies between the screen and cell buffers, in kit coordinates
// (1-based, inclusive corners). Cells outside the screen are skipped, so a
// rectangle that runs past the edge never writes outside it.
#pragma once

#include "platform/platform.h"

namespace kit {

void get_cells(int x, int y, int x1, int y1, plat::Cell* buf);
void put_cells(int x, int y, int x1, int y1, const plat::Cell* buf);

inline int rect_cells(int x, int y, int x1, int y1) {
  return (x1 >= x && y1 >= y) ? (x1 - x + 1) * (y1 - y + 1) : 0;
}

}  // namespace kit
