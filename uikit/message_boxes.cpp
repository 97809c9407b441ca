/*
 * Draws framed boxes with shadows and builds the modal questions on top of them. txt_scre sets the
 * shared colours and paints; WarningScreen saves the screen, waits for a key or button press and
 * restores it; Asking words the question and maps that event to an answer for Ask and OK.
 * WarningScreen and Asking hand their text to the Answers object when there is one. The
 * out-of-memory prompt stands apart and uses cells prepared in advance, because it runs when an
 * allocation has just failed.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "uikit/answers.h"
#include "uikit/input.h"
#include "uikit/kit_cells.h"
#include "uikit/kit_memory.h"
#include "uikit/screen_frame.h"

namespace kit {

int text_clr = 0;
int special_clr = 0;
int shadow_clr = 0;

// "@ VORNEX 0.1$Minimum-evolution trees$(c) 2026 the VORNEX team", each byte
// plus one. The leading '@' keeps it decoded once it has been shown.
char COPY_RIGHT[64] = "A!WPSOFY!1/2%Njojnvn.fwpmvujpo!usfft%)d*!3137!uif!WPSOFY!ufbn";

namespace {

constexpr uint8_t kShadowAttr = 0x08;
constexpr int kLongestQuestion = 77;  // n + 2 columns must stay inside 1..80

// The out-of-memory message, ready to be put on the screen without asking
// for memory.
struct Prompt {
  plat::Cell cells[34];
  Prompt() {
    const char* text = " Insufficient memory. Exit? (Y/N) ";
    for (int i = 0; i < 34; ++i) cells[i] = {static_cast<uint8_t>(text[i]), 0x4E};
  }
};
const Prompt ws;

bool credit_shown = false;

// One strip of a shadow, clipped to the screen so it fits the 80-cell row.
void shade(int x, int y, int x1, int y1, plat::Cell* row) {
  x = std::max(x, 1);
  y = std::max(y, 1);
  x1 = std::min(x1, plat::kCols);
  y1 = std::min(y1, plat::kRows);
  if (x1 < x || y1 < y) return;
  // Only the attribute changes, so the characters underneath stay readable in the shadow.
  get_cells(x, y, x1, y1, row);
  for (int i = 0; i < rect_cells(x, y, x1, y1); ++i) row[i].attr = kShadowAttr;
  put_cells(x, y, x1, y1, row);
}

}  // namespace

// Composes the whole box in memory and puts it on the screen at once. Colours come from text_clr
// and special_clr, which must be set beforehand. A box too small for its corners counts as drawn.
int BoxText(int x, int y, int x1, int y1, std::string_view text) {
  const int w = x1 - x + 1, h = y1 - y + 1;
  if (w < 2 || h < 2) return 0;
  KitBuffer<plat::Cell> buf(w * h);
  if (!buf) return 1;
  for (int i = 0; i < w * h; ++i) buf[i] = {0, static_cast<uint8_t>(text_clr)};
  for (int c = 1; c < w - 1; ++c) buf[c].ch = buf[(h - 1) * w + c].ch = 0xC4;
  for (int r = 1; r < h - 1; ++r) buf[r * w].ch = buf[r * w + w - 1].ch = 0xB3;
  buf[0].ch = 0xDA;
  buf[w - 1].ch = 0xBF;
  buf[(h - 1) * w].ch = 0xC0;
  buf[h * w - 1].ch = 0xD9;

  // Interior cell (row, col), both from 1; text beyond the last row is dropped.
  int row = 1, col = 1;
  const int inner_w = w - 2, inner_h = h - 2;
  for (char ch : text) {
    if (ch == '\n') {
      ++row;
      col = 1;
      continue;
    }
    // Wrapping waits for the next character, so a line that exactly fills the width and ends in a
    // line break does not leave an empty row.
    if (col > inner_w) {
      ++row;
      col = 1;
    }
    if (row > inner_h) break;
    plat::Cell& cell = buf[row * w + col];
    // The marker colours the cell the next character will land in and takes no column; writing
    // that character leaves the attribute alone.
    if (ch == kMarker) {
      cell.attr = static_cast<uint8_t>(special_clr);
      continue;
    }
    cell.ch = static_cast<uint8_t>(ch);
    ++col;
  }
  put_cells(x, y, x1, y1, buf.data);
  return 0;
}

// For a box from (10,5) to (20,8) it darkens columns 11 to 21 of row 9, then columns 21 and 22 of
// rows 6 to 9. A box ending in column 79 gets only one shadow column.
int Shadow(int x1, int y1, int x2, int y2) {
  KitBuffer<plat::Cell> row(80);
  if (!row) return 1;
  if (x2 < 80 && y2 < 25) {
    shade(x1 + 1, y2 + 1, x2 + 1, y2 + 1, row.data);
    shade(x2 + 1, y1 + 1, x2 + 1, y2 + 1, row.data);
    if (x2 < 79) shade(x2 + 2, y1 + 1, x2 + 2, y2 + 1, row.data);
  }
  return 0;
}

// A result of 1 can mean that the box is on the screen without its shadow, so callers that saved
// the screen should restore it in that case too.
int txt_scre(int x, int y, int x1, int y1, std::string_view text, int te, int sh, int sp) {
  text_clr = te;
  shadow_clr = sh;
  special_clr = sp;
  if (BoxText(x, y, x1, y1, text)) return 1;
  if (x1 < 78 && Shadow(x, y, x1, y1)) return 1;
  return 0;
}

int TextScreen(int x, int y, int x1, int y1, std::string_view text) {
  return txt_scre(x, y, x1, y1, text, COLORS[pal::kBoxText], COLORS[pal::kShadow],
                  COLORS[pal::kMarked]);
}

int WarningScreen(int x, int y, int x1, int y1, std::string_view text) {
  // Without a person nobody would press the key the box waits for.
  if (const Answers* a = answers()) {
    a->tell(text);
    return 0;
  }
  if (x1 < x || y1 < y) return 0;
  const int sx1 = x1 + 2, sy1 = y1 + 1;
  KitBuffer<plat::Cell> saved((x1 - x + 4) * (y1 - y + 4));
  if (!saved) return 0;
  get_cells(x, y, sx1, sy1, saved.data);
  int answer = 0;
  if (txt_scre(x, y, x1, y1, text, COLORS[pal::kWarning], COLORS[pal::kShadow],
               COLORS[pal::kWarning]) == 0) {
    for (;;) {
      const int* ev = GetAll();
      if (ev[0] == 0) {
        answer = ev[1] ? ev[1] : ev[2];
        break;
      }
      // Mouse events with no button down, such as a release, do not close the box.
      if (ev[1] != 0) {
        answer = ev[1];
        break;
      }
    }
  }
  put_cells(x, y, sx1, sy1, saved.data);
  return answer;
}

int Asking(std::string_view Question, int type) {
  if (const Answers* a = answers()) {
    if (type != 0) {
      a->tell(Question);
      return 1;
    }
    return a->ask(Question) ? 1 : 0;
  }
  const char* suffix = type != 0 ? "  OK?  " : (MouseInst ? " (Left,Y/Right,N) " : " (Y or N)? ");
  KitBuffer<char> buf(160);
  if (!buf) return type != 0 ? 1 : 0;  // no box: take it as "no"
  // The question is shortened, never the suffix: with the 18-character mouse suffix, 77 - 1 - 18
  // leaves 58 characters.
  const std::size_t room = kLongestQuestion - 1 - std::strlen(suffix);
  std::string text = " ";
  text.append(Question.substr(0, room));
  text.append(suffix);
  std::memcpy(buf.data, text.c_str(), text.size() + 1);

  const int n = static_cast<int>(text.size());
  // The box is n + 2 wide, leaving exactly n columns inside the frame. For n = 20 it spans columns
  // 29 to 50; at the limit of 77 it spans 1 to 79.
  const int left = (80 - (n + 1)) / 2;
  const int answer = WarningScreen(left, 11, left + n + 1, 13, buf.data);
  if (type != 0) return 1;
  if (answer == 'y' || answer == 'Y') return 1;
  if (answer == 1) return 2;
  return 0;
}

// A key decides at once, but a left click has to be confirmed: the second box gives 1 for Y or
// another left click, otherwise 0.
int Ask(std::string_view Question) {
  int r = Asking(Question, 0);
  if (r == 2) r = Asking("Confirm, please. ", 0) != 0 ? 1 : 0;
  return r;
}

int OK(std::string_view Question) {
  Asking(Question, 1);
  return 1;
}

// Must not allocate, since kit_alloc calls it on failure. It reads keys directly because GetAll
// can open the credit box, which needs a buffer.
void emergen() {
  if (const Answers* a = answers()) a->out_of_memory();
  put_cells(20, 13, 53, 13, ws.cells);
  for (;;) {
    const plat::Key k = plat::read_key();
    if (k.ch == 'y' || k.ch == 'Y') {
      textcolor(7);
      textbackground(0);
      clrscr();
      gotoxy(1, 24);
      // An analysis cut short must not look like success to a script.
      plat::exit_program(1);
    }
    if (k.ch == 'n' || k.ch == 'N') return;
  }
}

void right() {
  if (credit_shown) return;  // a chord while the box is up does not stack a second one
  credit_shown = true;
  if (COPY_RIGHT[0] != '@')
    for (char* p = COPY_RIGHT; *p; ++p) --*p;
  // BoxText breaks rows at '\n', so each '$' is swapped for the call and put back afterwards.
  for (char* p = COPY_RIGHT; *p; ++p)
    if (*p == '$') *p = '\n';
  WarningScreen(23, 12, 54, 17, COPY_RIGHT);
  for (char* p = COPY_RIGHT; *p; ++p)
    if (*p == '\n') *p = '$';
  if (COPY_RIGHT[0] == '?')
    for (char* p = COPY_RIGHT; *p; ++p) ++*p;
  credit_shown = false;
}

// Start and end lines are packed as in 0x0607 for 6 and 7. The result has the same form, so
// passing it back restores the former shape.
int cursor(int value) {
  const int old = (plat::cursor_shape_start() << 8) | plat::cursor_shape_end();
  plat::set_cursor_shape(static_cast<uint8_t>((value >> 8) & 0xFF),
                         static_cast<uint8_t>(value & 0xFF));
  return old;
}

}  // namespace kit
