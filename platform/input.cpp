// Keyboard and mouse as the programs see them, whichever back end feeds them.
#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace plat {

namespace detail {

// Each kind touches just its own part of the state: a mouse event leaves the shift flags alone,
// and a key cancels a chord that shift_flags has not yet reported.
void note_event(const Event& e, uint8_t key_flags) {
  auto& s = state();
  switch (e.kind) {
    case EventKind::Key:
      s.key_flags = key_flags;
      s.chord_looks = 0;
      break;
    case EventKind::Chord:
      s.key_flags = 0;
      s.chord_looks = 1;
      break;
    case EventKind::Mouse:
      s.buttons = e.buttons;
      s.mouse_col = e.col;
      s.mouse_row = e.row;
      break;
  }
}

}  // namespace detail

Event wait_event() {
  return detail::state().headless ? detail::headless_wait() : detail::terminal_wait();
}

bool key_waiting() {
  return detail::state().headless ? detail::headless_key_waiting() : detail::terminal_key_waiting();
}

bool key_test_may_see() {
  return detail::state().headless ? detail::headless_head_typed_ahead()
                                  : detail::terminal_key_waiting();
}

// Chords and mouse events that arrive meanwhile are dropped here.
Key read_key() {
  for (;;) {
    Event e = wait_event();
    if (e.kind == EventKind::Key) return e.key;
  }
}

uint8_t shift_flags() {
  auto& s = detail::state();
  // A chord is seen by one call: the first returns all four flags, the next returns 0, because
  // note_event cleared key_flags.
  if (s.chord_looks > 0) {
    --s.chord_looks;
    return kRightShift | kLeftShift | kCtrl | kAlt;
  }
  return s.key_flags;
}

bool mouse_present() {
  const auto& s = detail::state();
  return s.mouse_available && s.mouse_on;
}
uint8_t mouse_buttons() {
  return detail::state().buttons;
}
int mouse_col() {
  return detail::state().mouse_col;
}
int mouse_row() {
  return detail::state().mouse_row;
}

void set_mouse(int col, int row) {
  auto& s = detail::state();
  // Each coordinate is checked alone, so a column in range is taken even when the row is not.
  if (col >= 0 && col < kCols) s.mouse_col = col;
  if (row >= 0 && row < kRows) s.mouse_row = row;
}

void show_mouse(bool on) {
  detail::state().mouse_shown = on;
}

void mouse_reporting(bool on) {
  auto& s = detail::state();
  // Stored without a terminal too, since headless_wait asks mouse_present whether to pass on the
  // script's mouse items.
  s.mouse_on = on;
  if (!s.headless) detail::terminal_mouse(on && s.mouse_available);
}

void beep() {
  if (!detail::state().headless) detail::terminal_beep();
}

}  // namespace plat
