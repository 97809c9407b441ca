// Reading the terminal: what ncurses hands over, decoded into the queue of
// events the wait functions deliver.
#include <cstddef>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/mouse_decoder.h"
#include "platform/platform_internal.h"
#include "platform/terminal_internal.h"

namespace plat::detail {

namespace {

void decode_code(int code);

void push(const Pending& p) {
  term.queue.push_back(p);
}

void push_mouse(int col, int row) {
  // Reports that come while the program has the mouse off mean nothing.
  if (!term.mouse || !state().mouse_on) return;
  Pending p;
  p.event.kind = EventKind::Mouse;
  p.event.buttons = term.buttons;
  p.event.col = col < 0 ? 0 : col >= kCols ? kCols - 1 : col;
  p.event.row = row < 0 ? 0 : row >= kRows ? kRows - 1 : row;
  push(p);
}

void push_decoded(const Decoded& d) {
  Pending p;
  switch (d.kind) {
    case Decoded::Kind::Key:
      p.event.kind = EventKind::Key;
      p.event.key = d.key;
      p.flags = d.flags;
      push(p);
      break;
    case Decoded::Kind::Chord:
      p.event.kind = EventKind::Chord;
      push(p);
      break;
    case Decoded::Kind::Mouse:
      if (buttons_after(term.buttons, d.report, term.buttons))
        push_mouse(d.report.col, d.report.row);
      break;
    case Decoded::Kind::Code:
      decode_code(d.code);
      break;
  }
}

// ncurses' own mouse event.
void decode_mouse() {
  MEVENT me;
  if (getmouse(&me) != OK) return;
  const mmask_t b = me.bstate;
  struct Bit {
    mmask_t pressed, released, clicked;
    uint8_t pc;
  };
  // ncurses numbers the middle button 2 and the right one 3.
  const Bit bits[] = {
      {BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED, 1},
      {BUTTON3_PRESSED, BUTTON3_RELEASED, BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED, 2},
      {BUTTON2_PRESSED, BUTTON2_RELEASED, BUTTON2_CLICKED | BUTTON2_DOUBLE_CLICKED, 4},
  };
  ButtonChange c;
  for (const Bit& bit : bits) {
    if (b & bit.pressed) c.pressed |= bit.pc;
    if (b & bit.released) c.released |= bit.pc;
    if (b & bit.clicked) c.clicked |= bit.pc;
  }
  c.moved = (b & REPORT_MOUSE_POSITION) != 0;
  uint8_t states[12];
  const int n = button_states(term.buttons, c, states);
  const uint8_t held = term.buttons;
  for (int i = 0; i < n; ++i) {
    term.buttons = states[i];
    push_mouse(me.x, me.y);
  }
  term.buttons = held;
}

Input read_curses(int wait_ms) {
  wint_t wc = 0;
  wtimeout(stdscr, wait_ms);
  const int r = wget_wch(stdscr, &wc);
  Input in;
  if (r == OK) in.kind = Input::Kind::Char;
  if (r == KEY_CODE_YES) in.kind = Input::Kind::Code;
  in.value = static_cast<int32_t>(wc);
  return in;
}

void decode_escape() {
  std::vector<Decoded> out;
  decode_escape(read_curses, out);
  for (const Decoded& d : out) push_decoded(d);
}

// A code ncurses decoded: a resize, a mouse report or a function key.
void decode_code(int code) {
  if (code == KEY_RESIZE) {
    if (!large_enough())
      wait_until_large_enough();
    else
      repaint_all();
  } else if (code == KEY_MOUSE) {
    decode_mouse();
  } else {
    Decoded d;
    if (key_of_code(code, term.mod_keys, d)) push_decoded(d);
  }
}

}  // namespace

// Keys and the mouse are taken and dropped meanwhile: the screen they would
// answer is not shown, so nobody can know what they would do. (Ctrl+C still
// ends the program: it is a signal, not a key.)
void wait_until_large_enough() {
  CursesGuard guard;
  if (large_enough()) return;
  term.too_small = true;
  show_enlarge_request();
  const size_t keep = term.queue.size();
  while (!large_enough()) {
    const Input in = read_curses(-1);
    if (in.kind == Input::Kind::Code && in.value == KEY_RESIZE) {
      show_enlarge_request();
    } else if (in.kind == Input::Kind::Code && in.value == KEY_MOUSE) {
      decode_mouse();  // keeps the button state true
    } else if (in.kind == Input::Kind::Char && in.value == 27) {
      decode_escape();  // a whole mouse report or Alt key, not its pieces
    }
    term.queue.resize(keep);
  }
  term.too_small = false;
  repaint_all();
}

bool read_input(bool block) {
  CursesGuard guard;
  const Input in = read_curses(block ? -1 : 0);
  if (in.kind == Input::Kind::None) return false;
  if (in.kind == Input::Kind::Code) {
    decode_code(in.value);
  } else if (in.value == 27) {
    decode_escape();
  } else {
    Decoded d;
    if (key_of_char(static_cast<char32_t>(in.value), 0, d)) push_decoded(d);
  }
  return true;
}

void drop_non_keys() {
  while (!term.queue.empty() && term.queue.front().event.kind != EventKind::Key) {
    note_event(term.queue.front().event, 0);
    term.queue.pop_front();
  }
}

}  // namespace plat::detail
