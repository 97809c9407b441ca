// The 80 x 25 cell array, the cursor and console text.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace plat {
namespace {

// Holds the text screen as one row-major cell array, shared by console output, rectangle copies
// and direct access through screen() and cell(). console_write fills runs of plain characters
// itself and hands control characters to put_char; both wrap through new_line, which scrolls at
// the bottom row. The cursor and the text attribute live in detail::state(). Writing through
// screen() or cell() does not mark the terminal for painting; the caller does that with touch().
Cell g_screen[kRows * kCols];

// The rows overlap in the move, hence memmove. The freed bottom row takes the current text
// attribute, so its background matches the text that follows.
void scroll_up() {
  auto& s = detail::state();
  std::memmove(g_screen, g_screen + kCols, sizeof(Cell) * kCols * (kRows - 1));
  for (int c = 0; c < kCols; ++c) g_screen[(kRows - 1) * kCols + c] = Cell{' ', s.text_attr};
}

void new_line() {
  auto& s = detail::state();
  s.cursor_col = 0;
  if (++s.cursor_row >= kRows) {
    scroll_up();
    s.cursor_row = kRows - 1;
  }
}

void put_char(detail::State& s, uint8_t ch) {
  switch (ch) {
    case '\n':
      new_line();
      return;
    case '\r':
      s.cursor_col = 0;
      return;
    case '\b':
      // Backspace only moves the cursor and stops at column 0; the cell keeps its character.
      if (s.cursor_col > 0) --s.cursor_col;
      return;
    case '\a':
      beep();
      return;
    case '\t':
      // Goes to the next multiple of 8: column 10 gives 16. From column 72 on that would be 80, so
      // it is held at 79 and a tab never wraps.
      s.cursor_col = std::min(kCols - 1, (s.cursor_col / 8 + 1) * 8);
      return;
    default:
      break;
  }
  g_screen[s.cursor_row * kCols + s.cursor_col] = Cell{ch, s.text_attr};
  // Wraps as soon as the last column is filled, so the column is a valid index again before the
  // next write. A character in the bottom right cell therefore scrolls at once.
  if (++s.cursor_col >= kCols) new_line();
}

}  // namespace

namespace detail {
void clear_screen_cells() {
  for (Cell& c : g_screen) c = Cell{};
}
}  // namespace detail

Cell* screen() {
  return g_screen;
}

Cell& cell(int col, int row) {
  // A cell off the screen is a scratch cell: writes there land nowhere.
  static Cell off_screen;
  if (col < 0 || col >= kCols || row < 0 || row >= kRows) {
    // Blanked on every such call, so an earlier stray write is never read back. All off-screen
    // references share this one cell.
    off_screen = Cell{};
    return off_screen;
  }
  return g_screen[row * kCols + col];
}

void touch() {
  if (!detail::state().headless) detail::terminal_touched();
}

void flush() {
  if (!detail::state().headless) detail::terminal_paint(false);
}

int video_mode() {
  return detail::state().video_mode;
}

void set_cursor(int col, int row) {
  auto& s = detail::state();
  // Out-of-range positions go to the nearest edge: (80, -1) becomes column 79, row 0.
  s.cursor_col = std::clamp(col, 0, kCols - 1);
  s.cursor_row = std::clamp(row, 0, kRows - 1);
  touch();
}
int cursor_col() {
  return detail::state().cursor_col;
}
int cursor_row() {
  return detail::state().cursor_row;
}

void set_cursor_shape(uint8_t start, uint8_t end) {
  auto& s = detail::state();
  s.cursor_start = start;
  s.cursor_end = end;
  touch();
}
uint8_t cursor_shape_start() {
  return detail::state().cursor_start;
}
uint8_t cursor_shape_end() {
  return detail::state().cursor_end;
}

void set_text_attr(uint8_t attr) {
  detail::state().text_attr = attr;
}
uint8_t text_attr() {
  return detail::state().text_attr;
}

void console_write(std::string_view text) {
  // Status lines are written for every tree a search looks at: plain
  // characters go straight to the cells, the cursor kept in locals.
  auto& s = detail::state();
  const uint8_t attr = s.text_attr;
  for (std::size_t k = 0; k < text.size();) {
    const uint8_t ch = static_cast<uint8_t>(text[k]);
    if (ch == '\n' || ch == '\r' || ch == '\b' || ch == '\a' || ch == '\t') {
      put_char(s, ch);
      ++k;
      continue;
    }
    // Worked out anew for each run, since a control character or a wrap may have changed the row.
    Cell* line = g_screen + s.cursor_row * kCols;
    int col = s.cursor_col;
    for (; k < text.size() && col < kCols; ++k, ++col) {
      const uint8_t c = static_cast<uint8_t>(text[k]);
      if (c == '\n' || c == '\r' || c == '\b' || c == '\a' || c == '\t') break;
      line[col] = Cell{c, attr};
    }
    s.cursor_col = col;
    // With 100 plain characters from column 0, the first run stops after 80 and wraps here; the
    // outer loop puts the other 20 on the next row.
    if (col >= kCols) new_line();
  }
  touch();
}

void console_printf(const char* fmt, ...) {
  char small[512];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  // vsnprintf returns the full length even when it cuts the text. Up to 511 characters fit beside
  // the terminator; longer text is formatted again, with the argument list restarted because the
  // first pass used it up.
  if (static_cast<size_t>(n) < sizeof small) {
    console_write(std::string(small, static_cast<size_t>(n)));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  big.resize(static_cast<size_t>(n));
  console_write(big);
}

void clear_screen() {
  auto& s = detail::state();
  for (Cell& c : g_screen) c = Cell{' ', s.text_attr};
  s.cursor_col = s.cursor_row = 0;
  touch();
}

std::string console_read_line(int max_len) {
  auto& s = detail::state();
  std::string line;
  for (;;) {
    Key k = read_key();
    if (k.ch == '\r' || k.ch == '\n') {
      console_write("\n");
      return line;
    }
    if (k.ch == '\b') {
      if (line.empty()) continue;
      line.pop_back();
      if (s.cursor_col > 0) {
        // At column 0 the character to erase is the last one of the row above, where the input
        // wrapped.
        --s.cursor_col;
      } else if (s.cursor_row > 0) {
        --s.cursor_row;
        s.cursor_col = kCols - 1;
      }
      g_screen[s.cursor_row * kCols + s.cursor_col] = Cell{' ', s.text_attr};
      touch();
      continue;
    }
    if (k.ch == 0x1B) {  // Esc drops what was typed, as the DOS line editor does
      while (!line.empty()) {
        line.pop_back();
        if (s.cursor_col > 0) --s.cursor_col;
        g_screen[s.cursor_row * kCols + s.cursor_col] = Cell{' ', s.text_attr};
      }
      touch();
      continue;
    }
    if (k.ch < 0x20 || k.ch == 0x7F) continue;
    if (static_cast<int>(line.size()) >= max_len) {
      beep();
      continue;
    }
    line += static_cast<char>(k.ch);
    put_char(detail::state(), k.ch);
    touch();
  }
}

void read_rect(int left, int top, int right, int bottom, std::vector<Cell>& out) {
  out.clear();
  if (right < left || bottom < top) return;
  // Sized for the whole rectangle, off-screen part included. Those entries stay default cells, so
  // the index matches the one write_rect counts.
  out.resize(static_cast<size_t>(right - left + 1) * (bottom - top + 1));
  size_t i = 0;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c, ++i)
      if (c >= 0 && c < kCols && r >= 0 && r < kRows) out[i] = g_screen[r * kCols + c];
}

void write_rect(int left, int top, int right, int bottom, const std::vector<Cell>& in) {
  if (right < left || bottom < top) return;
  size_t i = 0;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c, ++i) {
      if (i >= in.size()) break;
      // The index also advances over clipped cells: with left at -1, in[0] is skipped and in[1]
      // lands in column 0.
      if (c >= 0 && c < kCols && r >= 0 && r < kRows) g_screen[r * kCols + c] = in[i];
    }
  touch();
}

}  // namespace plat
