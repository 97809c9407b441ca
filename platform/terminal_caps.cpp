// The few terminfo details the terminal back end needs, kept apart: <term.h>
// defines a macro for every capability name.
#include <curses.h>
#include <term.h>

#include <string>

namespace plat::detail {

// ncurses switches to the alternate screen on start; switch straight back and
// blank both strings, so the terminal keeps what the program leaves on it.
// ncurses works from its own copy of the entry (the term.h names reach
// another one), so the strings are emptied where tigetstr finds them: else
// every endwin and resume after a child would switch screens again, and the
// last paint would land on a screen that the end of the program takes away.
void drop_alternate_screen() {
  char* smcup = tigetstr("smcup");
  char* rmcup = tigetstr("rmcup");
  auto usable = [](char* s) { return s != nullptr && s != reinterpret_cast<char*>(-1); };
  if (usable(rmcup)) {
    putp(rmcup);
    rmcup[0] = '\0';
  }
  if (usable(smcup)) smcup[0] = '\0';
  enter_ca_mode = nullptr;
  exit_ca_mode = nullptr;
}

// The mouse protocol the entry names: SGR (1006) when its mouse key is the
// SGR prefix, else the X10 form.
bool mouse_protocol_sgr() {
  char* s = tigetstr("kmous");
  return s != nullptr && s != reinterpret_cast<char*>(-1) && std::string(s) == "\033[<";
}

bool terminal_can_blink() {
  return enter_blink_mode != nullptr;
}

void send_raw(const char* seq) {
  putp(seq);
}

// The key code ncurses gives the key whose terminfo capability is cap
// ("kRIT5"), or 0 when the terminal has no such key.
int key_code_of(const char* cap) {
  char* s = tigetstr(cap);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return 0;
  int code = key_defined(s);
  return code > 0 ? code : 0;
}

}  // namespace plat::detail

namespace plat::detail {

std::string cap_string(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  return s;
}

// Painting outside ncurses relies on the ANSI cursor address of every
// terminal of today; others are painted only by ncurses.
bool ansi_cursor_addressing() {
  return cap_string("cup") == "\033[%i%p1%d;%p2%dH";
}

// The sequence that sets these attributes from scratch.
std::string attribute_string(int fg, int bg, bool colour, bool bold, bool blink, bool reverse,
                             bool underline) {
  std::string s = cap_string("sgr0");
  if (colour) {
    std::string af = cap_string("setaf"), ab = cap_string("setab");
    if (!af.empty()) s += tiparm(af.c_str(), fg);
    if (!ab.empty()) s += tiparm(ab.c_str(), bg);
  }
  if (bold) s += cap_string("bold");
  if (blink) s += cap_string("blink");
  if (reverse) s += cap_string("rev");
  if (underline) s += cap_string("smul");
  return s;
}

}  // namespace plat::detail
