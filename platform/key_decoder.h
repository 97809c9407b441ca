// What the terminal sends for keys and mouse reports, turned into PC events.
// Pure: the bytes come from a reader the caller supplies, so every sequence
// can be tested without a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/mouse_decoder.h"
#include "platform/platform.h"
#include "platform/scan_codes.h"

namespace plat::detail {

// One thing the terminal said: a key with its shift flags, the chord, a
// mouse report, or an ncurses code the caller handles (a resize, ncurses'
// own mouse event, a function key).
struct Decoded {
  enum class Kind { Key, Chord, Mouse, Code };
  Kind kind = Kind::Key;
  Key key;
  uint8_t flags = 0;
  MouseReport report;
  int code = 0;
};

// What one read of the terminal gave: nothing in time, a character, or a
// key code ncurses decoded.
struct Input {
  enum class Kind { None, Char, Code };
  Kind kind = Kind::None;
  int32_t value = 0;
};
// Reads the next input, waiting at most wait_ms.
using ReadInput = std::function<Input(int wait_ms)>;

// A key code ncurses gives to a sequence it was taught or found in terminfo.
struct ModKey {
  int code;
  NamedKey key;
  uint8_t mods;
};

// A character typed, with Alt when it came after ESC; false for a character
// this screen cannot show.
bool key_of_char(char32_t wc, uint8_t extra_mods, Decoded& out);
// An ncurses key code; false when it is not a key (a resize, the mouse).
bool key_of_code(int code, const std::vector<ModKey>& taught, Decoded& out);

// xterm's modifier parameter (2 Shift … 8 Ctrl+Alt+Shift) as shift flags.
uint8_t xterm_modifiers(int m);

// The terminfo capabilities of modified cursor keys ("kRIT5").
struct KeyCap {
  std::string cap;
  NamedKey key;
  uint8_t mods;
};
std::vector<KeyCap> modified_key_caps();

// xterm's sequences of the cursor keys, plain and modified, which terminals
// send whatever their entry says.
struct KeySequence {
  std::string bytes;
  NamedKey key;
  uint8_t mods;
};
std::vector<KeySequence> xterm_key_sequences();

// ESC has come alone: a key ncurses did not know, Alt with a character, Esc
// itself, or a mouse report in the protocol ncurses was not told of. Reads
// what follows and appends what it meant; a broken report gives nothing,
// never keys of its bytes.
void decode_escape(const ReadInput& read, std::vector<Decoded>& out);

}  // namespace plat::detail
