/*
 * Keeps a window, a text attribute and a cursor as shared state, and carries out requests through
 * the video routines or by moving screen cells directly. WriteAt, GotoXY, ClearAt and
 * SetAttributes take window-relative positions, ignore those outside the window and cut runs at
 * its right edge; the stored window and cursor are absolute. InitScreen resets the state and
 * empties the save stacks, so it has to run before anything is saved. Pushes and saves are undone
 * last in, first out, and each kind has its own stack.
 */
#include "display/toolkit/screen.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "display/toolkit/video.h"
#include "platform/platform.h"

namespace glimdar {

bool colourScreen = false;

namespace {

constexpr int16_t kLastCol = plat::kCols - 1;
constexpr int16_t kLastRow = plat::kRows - 1;

struct CursorRecord {
  uint8_t type;
  int16_t column, row;
};

// Bits 0-2 hold the foreground, bit 3 brightness, bits 4-6 the background and bit 7 blinking; 7 is
// therefore normal white on black.
uint8_t attribute = 7;
WindowBounds window;
// Absolute position. A write that fills the window's last column leaves cursorCol one past it, for
// example 80 in a window ending at 79.
int16_t cursorCol = 0, cursorRow = 0;
uint8_t shapeStart = 6, shapeEnd = 7;
uint8_t cursorType = 1;
std::vector<std::vector<plat::Cell>> screenStack;
std::vector<CursorRecord> cursorStack;
std::vector<WindowBounds> windowStack(1);  // the start record: the full screen
std::vector<uint8_t> attributeStack;

void NoOperation() {}

// The stored cursor may lie just off the screen, so only the copy handed to the platform is
// clamped.
void MoveHardwareCursor() {
  plat::set_cursor(std::clamp<int>(cursorCol, 0, kLastCol),
                   std::clamp<int>(cursorRow, 0, kLastRow));
}

void CursorToWindowCorner() {
  cursorCol = window.left;
  cursorRow = window.top;
  MoveHardwareCursor();
}

// Compares in window coordinates: with a window from column 10 to 19, columns 0 to 9 pass.
bool InsideWindow(int16_t column, int16_t row) {
  return column >= 0 && row >= 0 && window.left + column <= window.right &&
         window.top + row <= window.bottom;
}

// Cells from an absolute column to the window's right edge.
int RoomTo(int16_t column) {
  return window.right - column + 1;
}

// The test must precede the cast: a count of -1 would otherwise become 65535 and clear far beyond
// the line.
void ClearCells(int16_t column, int16_t row, int n) {
  if (n > 0) VideoClear(column, row, static_cast<uint16_t>(n), attribute);
}

plat::Cell& CellAt(int column, int row) {
  return plat::screen()[row * plat::kCols + column];
}

// The option runs from the first argument introduced by '/' or '[' to the end
// of the line; its first character decides.
bool MonochromeOption(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // The first option settles the result, so "/x /M" gives false. A lone "/" also gives false,
    // because a[1] is then the terminating zero.
    if (a != nullptr && (a[0] == '/' || a[0] == '[')) return a[1] == 'M' || a[1] == 'm';
  }
  return false;
}

}  // namespace

// Filled by position, so the order must match the struct; many entries share a signature, and
// swapping two of those would still compile.
ScreenOperations screenOps = {
    SetForeground, SetBackground,  SetIntensity,     SetBlink,          NoOperation,
    SetCursorType, CursorUp,       CursorDown,       CursorRight,       CursorLeft,
    ClearWindow,   ClearToLineEnd, ClearToLineStart, ClearLine,         ClearAtCursor,
    ClearAt,       ScrollWindowUp, ScrollWindowDown, ScrollWindowRight, ScrollWindowLeft,
};

uint8_t ColourCode(Colour c) {
  // Red, enum value 2, becomes 4. The mask with 7 keeps the index inside the table whatever value
  // is cast to Colour.
  static constexpr std::array<uint8_t, 8> kCodes = {0, 1, 4, 5, 2, 3, 6, 7};
  return kCodes[static_cast<uint8_t>(c) & 7];
}

void InitScreen(int argc, char** argv) {
  const int mode = plat::video_mode();
  colourScreen = false;
  // In the five listed modes colourScreen stays false and the command line is not consulted.
  if (mode != 0 && mode != 2 && mode != 4 && mode != 15 && mode != 7)
    colourScreen = !MonochromeOption(argc, argv);
  // Setting the mode clears the screen and homes the cursor.
  std::fill(plat::screen(), plat::screen() + plat::kCols * plat::kRows, plat::Cell{' ', 7});
  plat::touch();
  plat::set_cursor(0, 0);
  cursorCol = static_cast<int16_t>(plat::cursor_col());
  cursorRow = static_cast<int16_t>(plat::cursor_row());
  // The shape found here is what SetCursorType(1) later brings back.
  shapeStart = plat::cursor_shape_start();
  shapeEnd = plat::cursor_shape_end();
  window = WindowBounds{};
  windowStack.assign(1, WindowBounds{});
  attribute = 7;
  cursorType = 1;
  screenStack.clear();
  cursorStack.clear();
  attributeStack.clear();
  // Puts the standard routines back into the table, dropping any replacements installed since.
  screenOps = ScreenOperations{
      SetForeground, SetBackground,  SetIntensity,     SetBlink,          NoOperation,
      SetCursorType, CursorUp,       CursorDown,       CursorRight,       CursorLeft,
      ClearWindow,   ClearToLineEnd, ClearToLineStart, ClearLine,         ClearAtCursor,
      ClearAt,       ScrollWindowUp, ScrollWindowDown, ScrollWindowRight, ScrollWindowLeft,
  };
}

// On a colour screen only the three foreground bits are replaced. On a monochrome screen Black
// clears them, White sets them, and other colours change nothing.
void SetForeground(Colour c) {
  if (colourScreen) {
    attribute = static_cast<uint8_t>((attribute & ~0x07) | ColourCode(c));
  } else if (c == Colour::Black) {
    attribute &= static_cast<uint8_t>(~0x07);
  } else if (c == Colour::White) {
    attribute |= 0x07;
  }
}

void SetBackground(Colour c) {
  if (colourScreen) {
    // The background uses the same codes four bits higher: Red gives 0x40.
    attribute = static_cast<uint8_t>((attribute & ~0x70) | (ColourCode(c) << 4));
  } else if (c == Colour::Black) {
    attribute &= static_cast<uint8_t>(~0x70);
  } else if (c == Colour::White) {
    attribute |= 0x70;
  }
}

// Values other than 0 and 1 leave the bit as it is.
void SetIntensity(uint8_t v) {
  if (v == 0) attribute |= 0x08;
  if (v == 1) attribute &= static_cast<uint8_t>(~0x08);
}

void SetBlink(uint8_t v) {
  if (v == 0) attribute |= 0x80;
  if (v == 1) attribute &= static_cast<uint8_t>(~0x80);
}

uint8_t CurrentAttribute() {
  return attribute;
}
void SetAttribute(uint8_t attr) {
  attribute = attr;
}

void PushAttribute() {
  attributeStack.push_back(attribute);
}

void PopAttribute() {
  // A pop without a matching push keeps the current attribute.
  if (attributeStack.empty()) return;
  attribute = attributeStack.back();
  attributeStack.pop_back();
}

void SetCursorType(uint8_t t) {
  switch (t) {
    case 0:
      plat::set_cursor_shape(0, shapeEnd);
      break;
    case 1:
      plat::set_cursor_shape(shapeStart, shapeEnd);
      break;
    case 2:
      plat::set_cursor_shape(0x20, shapeEnd);
      break;
    default:
      // An unknown type returns before cursorType is set, so SaveCursor records a type that can be
      // restored.
      return;
  }
  cursorType = t;
}

void SaveCursor() {
  cursorStack.push_back({cursorType, cursorCol, cursorRow});
}

// The saved position is absolute, so it comes back to the same cell even if the window has changed
// meanwhile.
void RestoreCursor() {
  if (cursorStack.empty()) return;
  const CursorRecord r = cursorStack.back();
  cursorStack.pop_back();
  SetCursorType(r.type);
  cursorCol = r.column;
  cursorRow = r.row;
  MoveHardwareCursor();
}

void GotoXY(int16_t column, int16_t row) {
  if (!InsideWindow(column, row)) return;
  cursorCol = static_cast<int16_t>(window.left + column);
  cursorRow = static_cast<int16_t>(window.top + row);
  MoveHardwareCursor();
}

// Takes the position from the hardware cursor and overwrites the stored one. After a write up to
// the screen's edge, a stored column of 80 thus becomes 79 on an 80-column screen.
void GetCursor(int16_t& column, int16_t& row) {
  cursorCol = static_cast<int16_t>(plat::cursor_col());
  cursorRow = static_cast<int16_t>(plat::cursor_row());
  column = cursorCol;
  row = cursorRow;
}

void CursorUp(uint16_t n) {
  // The sum is done in int, so a large n stops at the window edge instead of wrapping round.
  cursorRow = static_cast<int16_t>(std::max<int>(window.top, cursorRow - n));
  MoveHardwareCursor();
}

void CursorDown(uint16_t n) {
  cursorRow = static_cast<int16_t>(std::min<int>(window.bottom, cursorRow + n));
  MoveHardwareCursor();
}

void CursorRight(uint16_t n) {
  cursorCol = static_cast<int16_t>(std::min<int>(window.right, cursorCol + n));
  MoveHardwareCursor();
}

void CursorLeft(uint16_t n) {
  cursorCol = static_cast<int16_t>(std::max<int>(window.left, cursorCol - n));
  MoveHardwareCursor();
}

WindowBounds CurrentWindow() {
  return window;
}

void SetWindow(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  // The struct lists left, right, top, bottom, unlike the parameter order.
  window = WindowBounds{left, right, top, bottom};
  CursorToWindowCorner();
}

// Leaves the cursor where it is, whereas SetWindow and PopWindow move it to the window's corner.
void FullScreenWindow() {
  window = WindowBounds{};
}

void PushWindow() {
  windowStack.push_back(window);
}

void PopWindow() {
  window = windowStack.back();
  // The bottom record is never removed, so surplus pops keep yielding the full screen.
  if (windowStack.size() > 1) windowStack.pop_back();
  CursorToWindowCorner();
}

// Copies characters and attributes of the whole screen, whatever the window; cursor, window and
// current attribute are not included.
void SaveScreen() {
  screenStack.emplace_back(plat::screen(), plat::screen() + plat::kCols * plat::kRows);
}

void RestoreScreen() {
  if (screenStack.empty()) return;
  std::copy(screenStack.back().begin(), screenStack.back().end(), plat::screen());
  screenStack.pop_back();
  plat::touch();
}

void WriteAt(int16_t column, int16_t row, std::string_view text) {
  if (!InsideWindow(column, row)) return;
  const int16_t col = static_cast<int16_t>(window.left + column);
  cursorRow = static_cast<int16_t>(window.top + row);
  // The returned column becomes the cursor, so cursor-based clearing continues right after the
  // text.
  cursorCol = VideoWrite(col, cursorRow, text, static_cast<uint16_t>(RoomTo(col)), attribute);
}

void ClearWindow() {
  for (int16_t r = window.top; r <= window.bottom; ++r)
    ClearCells(window.left, r, window.right - window.left + 1);
}

void ClearToLineEnd() {
  if (cursorCol >= window.left) ClearCells(cursorCol, cursorRow, RoomTo(cursorCol));
}

void ClearToLineStart() {
  // The cursor's own cell is cleared too. The minimum keeps a cursor standing past the right edge
  // from extending the run outside the window.
  ClearCells(window.left, cursorRow, std::min(cursorCol, window.right) - window.left + 1);
}

void ClearLine() {
  ClearCells(window.left, cursorRow, window.right - window.left + 1);
}

void ClearAtCursor(uint16_t n) {
  if (cursorCol >= window.left)
    ClearCells(cursorCol, cursorRow, std::min<int>(n, RoomTo(cursorCol)));
}

void ClearAt(int16_t column, int16_t row, uint16_t n) {
  if (!InsideWindow(column, row)) return;
  const int16_t col = static_cast<int16_t>(window.left + column);
  ClearCells(col, static_cast<int16_t>(window.top + row), std::min<int>(n, RoomTo(col)));
}

// Rows are copied from the top down so that each source is read before it is overwritten. With 10
// rows and n = 3, rows 0-6 take rows 3-9 and rows 7-9 are cleared; n of 10 or more clears
// everything.
void ScrollWindowUp(uint16_t n) {
  const int height = window.bottom - window.top + 1;
  const int keep = std::max(0, height - n);
  for (int r = 0; r < keep; ++r)
    for (int c = window.left; c <= window.right; ++c)
      CellAt(c, window.top + r) = CellAt(c, window.top + r + n);
  for (int r = keep; r < height; ++r)
    ClearCells(window.left, static_cast<int16_t>(window.top + r), window.right - window.left + 1);
  plat::touch();
}

void ScrollWindowDown(uint16_t n) {
  const int height = window.bottom - window.top + 1;
  const int keep = std::max(0, height - n);
  // Runs from the bottom up, because the source lies above its target: with 10 rows and n = 3, row
  // 9 takes row 6 first and row 3 takes row 0 last.
  for (int r = height - 1; r >= height - keep; --r)
    for (int c = window.left; c <= window.right; ++c)
      CellAt(c, window.top + r) = CellAt(c, window.top + r - n);
  for (int r = 0; r < height - keep; ++r)
    ClearCells(window.left, static_cast<int16_t>(window.top + r), window.right - window.left + 1);
  plat::touch();
}

void ScrollWindowLeft(uint16_t n) {
  const int width = window.right - window.left + 1;
  const int keep = std::max(0, width - n);
  for (int r = window.top; r <= window.bottom; ++r) {
    // The source lies to the right, so copying left to right reads each cell before it is
    // replaced.
    for (int c = 0; c < keep; ++c) CellAt(window.left + c, r) = CellAt(window.left + c + n, r);
    ClearCells(static_cast<int16_t>(window.left + keep), static_cast<int16_t>(r), width - keep);
  }
  plat::touch();
}

void ScrollWindowRight(uint16_t n) {
  const int width = window.right - window.left + 1;
  const int keep = std::max(0, width - n);
  for (int r = window.top; r <= window.bottom; ++r) {
    // Starts at the right edge so that overlapping cells survive until they are copied; the n
    // columns freed at the left are cleared afterwards.
    for (int c = width - 1; c >= width - keep; --c)
      CellAt(window.left + c, r) = CellAt(window.left + c - n, r);
    ClearCells(window.left, static_cast<int16_t>(r), width - keep);
  }
  plat::touch();
}

// Builds a complete attribute from the arguments, leaving the current one unused and unchanged;
// the characters in the cells stay.
void SetAttributes(int16_t column, int16_t row, uint16_t n, Colour fg, Colour bg, uint8_t intensity,
                   uint8_t blink) {
  if (!InsideWindow(column, row)) return;
  uint8_t attr = static_cast<uint8_t>(ColourCode(fg) | (ColourCode(bg) << 4));
  if (intensity == 0) attr |= 0x08;
  if (blink == 0) attr |= 0x80;
  const int16_t col = static_cast<int16_t>(window.left + column);
  VideoSetAttributes(col, static_cast<int16_t>(window.top + row),
                     static_cast<uint16_t>(std::min<int>(n, RoomTo(col))), attr);
}

// Takes absolute coordinates and ignores the window. The border uses the current attribute.
void DrawFrame(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t style) {
  const bool dbl = style == 1;
  const char tl = static_cast<char>(dbl ? 0xC9 : 0xDA), tr = static_cast<char>(dbl ? 0xBB : 0xBF);
  const char bl = static_cast<char>(dbl ? 0xC8 : 0xC0), br = static_cast<char>(dbl ? 0xBC : 0xD9);
  const char h = static_cast<char>(dbl ? 0xCD : 0xC4), v = static_cast<char>(dbl ? 0xBA : 0xB3);
  // Cells between the corners: left 10 and right 20 give 9, so the top line is 11 cells wide.
  const int inner = std::max(0, right - left - 1);
  const std::string_view vs(&v, 1);
  VideoWrite(left, top, std::string(1, tl) + std::string(inner, h) + tr, 80, attribute);
  for (int16_t r = static_cast<int16_t>(top + 1); r < bottom; ++r) {
    VideoWrite(left, r, vs, 1, attribute);
    VideoWrite(right, r, vs, 1, attribute);
  }
  VideoWrite(left, bottom, std::string(1, bl) + std::string(inner, h) + br, 80, attribute);
  // The shadow changes attributes only, so text beneath stays readable. A frame from (10, 5) to
  // (20, 8) shades columns 11-20 of row 9 and rows 6-9 of column 21; a side touching the screen
  // edge gets none.
  if (bottom < kLastRow)
    VideoSetAttributes(static_cast<int16_t>(left + 1), static_cast<int16_t>(bottom + 1),
                       static_cast<uint16_t>(std::max(0, right - left)), 0x08);
  if (right < kLastCol)
    for (int r = top + 1; r <= std::min<int>(bottom + 1, kLastRow); ++r)
      VideoSetAttributes(static_cast<int16_t>(right + 1), static_cast<int16_t>(r), 1, 0x08);
  // VideoWrite has moved the hardware cursor along the border, so both cursors are brought
  // together again.
  CursorToWindowCorner();
}

void Beep(uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) plat::beep();
}

}  // namespace glimdar
