/*
 * Holds a page of characters that may be larger than the screen and shows a rectangular view of
 * it. The cells lie row by row in store, page.width to a row, while page keeps the size, the
 * view's screen corners, the origin (the page cell at the view's top left) and one colour
 * attribute for all cells. PutText writes into the store and shows what falls in view; scrolling
 * moves the origin within limits and repaints from the store. Text put before the page is open is
 * dropped, whereas clearing or resizing opens it.
 */
#include "display/text_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "display/toolkit/video.h"
#include "platform/platform.h"

namespace glimdar {

namespace {

constexpr size_t kStoreCells = 64001;

std::vector<char> store;
PageState page;

int ViewWidth() {
  return page.x1 - page.x0 + 1;
}
int ViewHeight() {
  return page.y1 - page.y0 + 1;
}

// Cells past the page's right edge or below it read as blanks, so a view
// left beyond a page that shrank never reads another row's cells.
char Cell(int column, int row) {
  if (!page.open || column >= page.width || row >= page.height) return ' ';
  return store[static_cast<size_t>(row) * page.width + column];
}

void EnsureStore(size_t cells) {
  // Grows but does not shrink, and does not move cells. After a change of width the old text falls
  // elsewhere: index 80 is the start of row 1 on a page 80 wide, but column 80 of row 0 on one 100
  // wide. Clear and redraw after resizing.
  if (store.size() < cells + 1) store.resize(cells + 1, ' ');
}

// Page cells of one row, from page column `from`, onto the screen.
void ShowRowPart(int row, int from, int count, int16_t screenCol, int16_t screenRow) {
  count = std::min(count, plat::kCols - screenCol);
  if (count <= 0 || screenRow < 0 || screenRow >= plat::kRows) return;
  std::string cells(static_cast<size_t>(count), ' ');
  for (int i = 0; i < count; ++i) cells[i] = Cell(from + i, row);
  VideoWrite(screenCol, screenRow, cells, static_cast<uint16_t>(count), page.attribute);
}

// One step of the monochrome rule: only Black and White change the bits.
void SetColourBits(uint8_t mask, uint8_t value, Colour c) {
  if (colourScreen) {
    page.attribute = static_cast<uint8_t>((page.attribute & ~mask) | value);
  } else if (c == Colour::Black) {
    page.attribute &= static_cast<uint8_t>(~mask);
  } else if (c == Colour::White) {
    page.attribute |= mask;
  }
}

void SetBit(uint8_t bit, uint8_t v) {
  // 0 sets the bit, 1 clears it, and other values leave it as it is.
  if (v == 0) page.attribute |= bit;
  if (v == 1) page.attribute &= static_cast<uint8_t>(~bit);
}

// Adds one to a string of decimal digits.
std::string Increment(std::string digits) {
  // Carries from the right: "199" becomes "200", and "99" runs out of digits and becomes "100". An
  // empty string gives "1", which FormatFixed relies on when it keeps no digits.
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  return "1" + digits;
}

}  // namespace

void OpenPage() {
  if (page.open) return;
  store.assign(kStoreCells, ' ');
  // Colours may be chosen before the page is opened, so the attribute is carried over the reset.
  const uint8_t attr = page.attribute;
  page = PageState{true, 80, 25, 0, 0, 79, 24, 0, 0, attr};
}

void ClosePage() {
  if (!page.open) return;
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<char>().swap(store);
  const uint8_t attr = page.attribute;
  page = PageState{};
  page.attribute = attr;
}

void ClearPage() {
  OpenPage();
  std::fill(store.begin(), store.begin() + static_cast<size_t>(page.width) * page.height, ' ');
  for (int r = page.y0; r <= page.y1 && r < plat::kRows; ++r)
    VideoClear(static_cast<int16_t>(page.x0), static_cast<int16_t>(r),
               static_cast<uint16_t>(std::min(ViewWidth(), plat::kCols - page.x0)), page.attribute);
}

void SetPageSize(uint16_t w, uint16_t h) {
  OpenPage();
  page.width = w;
  page.height = h;
  EnsureStore(static_cast<size_t>(w) * h);
  // Pulls the view in when the page becomes narrower than it: with x0 = 0 and x1 = 79, a width of
  // 60 sets x1 to 59. A zero size is left out, as it would put the right edge before the left.
  if (w > 0 && w <= page.x1 - page.x0) page.x1 = static_cast<uint16_t>(page.x0 + w - 1);
  if (h > 0 && h <= page.y1 - page.y0) page.y1 = static_cast<uint16_t>(page.y0 + h - 1);
}

void SetViewWindow(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  const int w = std::max<int>(page.width, 1), h = std::max<int>(page.height, 1);
  page.x0 = x0;
  page.x1 = x1 - x0 < w ? x1 : static_cast<uint16_t>(x0 + w - 1);
  page.y0 = y0;
  page.y1 = y1 - y0 < h ? y1 : static_cast<uint16_t>(y0 + h - 1);
}

void SetOrigin(uint16_t x, uint16_t y) {
  const int spanX = page.x1 - page.x0, spanY = page.y1 - page.y0;
  // An origin too far right is pulled back until the view ends at the page's edge: with a page 200
  // wide and a view of 80, x = 150 becomes 120. A page narrower than the view gives 0.
  page.originX =
      x + spanX < page.width ? x : static_cast<uint16_t>(std::max(0, page.width - spanX - 1));
  page.originY =
      y + spanY < page.height ? y : static_cast<uint16_t>(std::max(0, page.height - spanY - 1));
}

void GetOrigin(uint16_t& x, uint16_t& y) {
  x = page.originX;
  y = page.originY;
}

void ScrollTo(uint16_t x, uint16_t y) {
  SetOrigin(x, y);
  RedrawView();
}

void ScrollUp(uint16_t n) {
  if (page.originY == 0) return;
  page.originY = static_cast<uint16_t>(std::max(0, page.originY - n));
  RedrawView();
}

void ScrollDown(uint16_t n) {
  const int span = page.y1 - page.y0;
  // Returns when the last row is already in view, which also covers a page shorter than the view,
  // where the subtraction below would go negative. With 60 rows and a view of 25 the origin stops
  // at 35.
  if (page.originY + span + 1 >= page.height) return;
  page.originY = static_cast<uint16_t>(std::min(page.originY + n, page.height - span - 1));
  RedrawView();
}

void ScrollLeft(uint16_t n) {
  if (page.originX == 0) return;
  page.originX = static_cast<uint16_t>(std::max(0, page.originX - n));
  RedrawView();
}

void ScrollRight(uint16_t n) {
  const int span = page.x1 - page.x0;
  if (page.originX + span + 1 >= page.width) return;
  page.originX = static_cast<uint16_t>(std::min(page.originX + n, page.width - span - 1));
  RedrawView();
}

void RedrawView() {
  SaveCursor();
  SetCursorType(2);
  const int cols = std::min(ViewWidth(), plat::kCols - page.x0);
  for (int i = 0; i < ViewHeight() && page.y0 + i < plat::kRows; ++i) {
    const auto row = static_cast<int16_t>(page.y0 + i);
    // cols is negative when the view starts beyond the screen's right edge; the floor of 0 keeps
    // the cast from turning that into a huge count.
    VideoClear(static_cast<int16_t>(page.x0), row, static_cast<uint16_t>(std::max(cols, 0)),
               page.attribute);
    ShowRowPart(page.originY + i, page.originX, cols, static_cast<int16_t>(page.x0), row);
  }
  RestoreCursor();
}

void PutText(uint16_t column, uint16_t row, std::string_view text) {
  if (!page.open || row >= page.height) return;
  char* line = store.data() + static_cast<size_t>(row) * page.width;
  // Text past the right edge is cut, not wrapped, as the next index would belong to the following
  // row. The store is filled even for rows out of view, so the text appears once they are scrolled
  // in.
  for (size_t i = 0; i < text.size() && text[i] != '\0' && column + i < page.width; ++i)
    line[column + i] = text[i];
  if (row < page.originY || row > page.originY + (page.y1 - page.y0)) return;
  const int c = std::max<int>(column, page.originX);
  if (c - page.originX > page.x1 - page.x0) return;
  // Repaints from the first visible column of the text to the view's right edge. With a full
  // 80-column view and originX = 30, text at column 50 starts at screen column 20 and 60 cells are
  // shown.
  ShowRowPart(row, c, page.x1 - page.x0 + page.originX - c + 1,
              static_cast<int16_t>(c - page.originX + page.x0),
              static_cast<int16_t>(row - page.originY + page.y0));
}

void PutFixed(uint16_t column, uint16_t row, double value, uint16_t width, uint16_t decimals) {
  std::string text = FormatFixed(value, width, decimals);
  if (text.size() > 32) text.resize(32);
  PutText(column, row, text);
}

char CharAt(uint16_t column, uint16_t row) {
  return Cell(column, row);
}

std::string PageLines(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  // The floor of 0 serves a start beyond the right edge: each row then yields just its line end.
  // Trailing blanks are kept, so all lines have equal length.
  const int count = std::max(0, x1 >= page.width ? page.width - x0 : x1 - x0 + 1);
  const int last = std::min<int>(y1, page.height - 1);
  std::string lines;
  for (int y = y0; y <= last; ++y) {
    for (int i = 0; i < count; ++i) lines += Cell(x0 + i, y);
    lines += "\r\n";
  }
  return lines;
}

bool AppendPageToFile(const std::string& name, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1,
                      std::string* why) {
  return plat::append_lines(name, PageLines(x0, y0, x1, y1), why);
}

void SetPageForeground(Colour c) {
  SetColourBits(0x07, ColourCode(c), c);
}
void SetPageBackground(Colour c) {
  SetColourBits(0x70, static_cast<uint8_t>(ColourCode(c) << 4), c);
}
void SetPageBright(uint8_t v) {
  SetBit(0x08, v);
}
void SetPageBlink(uint8_t v) {
  SetBit(0x80, v);
}

std::string FormatFixed(double value, uint16_t width, uint16_t decimals) {
  decimals = std::min<uint16_t>(decimals, 30);
  std::string text;
  if (!std::isfinite(value)) {
    text = std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");
  } else {
    // Fifteen significant digits first, then half up at the last decimal.
    char buf[64];
    // The layout is fixed: one digit, the point, fourteen digits and an "e", so the exponent's
    // sign stands at index 17.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    const std::string digits = std::string(1, buf[0]) + std::string(buf + 2, 14);
    const int exponent = std::atoi(buf + 17);
    // How many of the fifteen digits survive. 12.345 with 2 decimals has exponent 1, so keep is 4:
    // "1234" is followed by a 5, rounds up to "1235" and prints as 12.35.
    const int keep = exponent + 1 + decimals;
    std::string scaled;  // the value times 10^decimals, as digits
    if (keep >= 15) {
      scaled = digits + std::string(static_cast<size_t>(keep - 15), '0');
    } else if (keep >= 0) {
      scaled = digits.substr(0, static_cast<size_t>(keep));
      // With keep at 0 the first digit alone decides: for 2 decimals 0.006 rounds to "1" and
      // prints 0.01, while 0.004 stays empty and prints 0.00. A negative keep is smaller still and
      // also ends as zero.
      if (digits[static_cast<size_t>(keep)] >= '5') scaled = Increment(scaled);
    }
    // Pads to at least one digit before the point, so the substr calls below cannot start before
    // the string.
    if (scaled.size() <= decimals) scaled.insert(0, decimals + 1 - scaled.size(), '0');
    std::string whole = scaled.substr(0, scaled.size() - decimals);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    const std::string fraction = scaled.substr(scaled.size() - decimals);
    // Judged after rounding, so that -0.001 with 2 decimals prints as 0.00 without a minus sign.
    const bool zero = scaled.find_first_not_of('0') == std::string::npos;
    text = (value < 0 && !zero ? "-" : "") + whole + (decimals > 0 ? "." + fraction : "");
  }
  // The width is a minimum: shorter text is moved right with blanks, longer text stays whole.
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

uint8_t PageAttribute() {
  return page.attribute;
}
void SetPageAttribute(uint8_t attr) {
  page.attribute = attr;
}

// Returns a copy, so changing the result does not affect the page.
PageState PageInfo() {
  return page;
}

}  // namespace glimdar
