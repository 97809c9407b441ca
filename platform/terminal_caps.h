// The terminfo details the terminal back end needs (terminal_caps.cpp keeps
// <term.h> and its macro for every capability name to itself).
#pragma once

#include <string>

namespace plat::detail {

// Leaves the alternate screen ncurses switched to, for good.
void drop_alternate_screen();
// True when the entry names SGR (1006) mouse reports, false for X10.
bool mouse_protocol_sgr();
bool terminal_can_blink();
void send_raw(const char* seq);
// The key code ncurses gives the key of capability cap ("kRIT5"); 0 if none.
int key_code_of(const char* cap);
// The string of a capability, "" when the entry has none.
std::string cap_string(const char* name);
bool ansi_cursor_addressing();
// The sequence that sets these attributes from scratch.
std::string attribute_string(int fg, int bg, bool colour, bool bold, bool blink, bool reverse,
                             bool underline);

}  // namespace plat::detail
