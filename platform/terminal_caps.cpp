// The few terminfo details the terminal back end needs, kept apart: <term.h>
// defines a macro for every capability name.
#include <curses.h>
#include <term.h>

namespace plat::detail {

// ncurses switches to the alternate screen on start; switch straight back and
// forget both strings, so the terminal keeps what the program leaves on it.
void drop_alternate_screen() {
  if (exit_ca_mode) putp(exit_ca_mode);
  enter_ca_mode = nullptr;
  exit_ca_mode = nullptr;
}

bool terminal_can_blink() { return enter_blink_mode != nullptr; }

void send_raw(const char* seq) { putp(seq); }

// The key code ncurses gives the key whose terminfo capability is cap
// ("kRIT5"), or 0 when the terminal has no such key.
int key_code_of(const char* cap) {
  char* s = tigetstr(cap);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return 0;
  int code = key_defined(s);
  return code > 0 ? code : 0;
}

}  // namespace plat::detail
