#include "uikit/input.h"

#include "platform/path_names.h"
#include "platform/platform.h"
#include "uikit/screen_frame.h"

namespace kit {

int MouseInst = 0;
int st[4] = {0, 0, 0, 0};
int key_pressed = 0;
int FuncStat = 0;

namespace {

constexpr int kUnitsPerCell = 8;
constexpr int kFourShifts = plat::kRightShift | plat::kLeftShift | plat::kCtrl | plat::kAlt;

}  // namespace

int InitMouse() {
  return plat::mouse_present() ? 0xFFFF : 0;
}

void ShowMouse() {
  plat::show_mouse(true);
}
void HideMouse() {
  plat::show_mouse(false);
}

int GetMouse(int* X, int* Y) {
  *X = plat::mouse_col();
  *Y = plat::mouse_row();
  return plat::mouse_buttons();
}

int GrGetMouse(int* X, int* Y) {
  *X = plat::mouse_col() * kUnitsPerCell;
  *Y = plat::mouse_row() * kUnitsPerCell;
  return plat::mouse_buttons();
}

void SetMouse(int nx, int ny) {
  plat::set_mouse(nx, ny);
}

int* GetAll() {
  // Button changes that another reader took (the picker, a key read, a
  // search's key test) are no news here, but the state they left is: else
  // the first press after a release taken elsewhere would look like no change.
  if (MouseInst) key_pressed = plat::mouse_buttons();
  for (;;) {
    const plat::Event ev = plat::wait_event();
    if (ev.kind == plat::EventKind::Chord) {
      // The chord arrives once per time the four keys come down together.
      FuncStat = plat::shift_flags() | kFourShifts;
      right();
      continue;
    }
    if (ev.kind == plat::EventKind::Key) {
      FuncStat = plat::shift_flags();
      st[0] = 0;
      st[1] = ev.key.ch;
      if (ev.key.ch == 0) st[2] = ev.key.scan;
      return st;
    }
    if (!MouseInst) continue;
    // Moves alone are no event: only a change of the buttons counts.
    if (ev.buttons != key_pressed) {
      key_pressed = ev.buttons;
      st[0] = 1;
      st[1] = ev.buttons;
      st[2] = ev.col;
      st[3] = ev.row;
      return st;
    }
  }
}

int16_t read_int(std::FILE* fil) {
  int sign = 1;
  int c;
  for (;;) {
    c = std::fgetc(fil);
    if (c == EOF) return -1;
    if (c >= '0' && c <= '9') break;
    sign = (c == '-') ? -1 : 1;  // a minus counts only right before the digits
  }
  uint16_t value = 0;  // 16-bit arithmetic, wrapping like the original int
  while (c >= '0' && c <= '9') {
    value = static_cast<uint16_t>(value * 10 + (c - '0'));
    c = std::fgetc(fil);
  }
  if (c == '\n') std::ungetc(c, fil);  // the caller's line reads still see the line end
  return static_cast<int16_t>(sign < 0 ? static_cast<uint16_t>(-value) : value);
}

void filnam(std::string& name, std::string_view typ) {
  name = plat::replace_extension(name, typ);
}

}  // namespace kit
