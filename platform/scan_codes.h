// PC keyboard codes: character and scan code of each key on a US keyboard.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace plat {

// Keys with a name of their own (script names and terminal key codes).
enum class NamedKey {
  Enter,
  Esc,
  Tab,
  Bksp,
  Ins,
  Del,
  Home,
  End,
  PgUp,
  PgDn,
  Up,
  Down,
  Left,
  Right,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

// Modifiers as shift-flag bits (kLeftShift, kCtrl, kAlt).
Key named_key(NamedKey k, uint8_t mods);
// Parses a script key name ("PgDn", "F11"); false when unknown. Ignores case.
bool named_key_from_name(std::string_view name, NamedKey& out);

// The key that types this character (code page 437), with modifiers: Ctrl+
// letter gives the control character, Alt+letter the extended code.
Key key_for_char(uint8_t ch, uint8_t mods = 0);
// Scan code of the key that carries this character on a US keyboard; 0 for
// characters without a key of their own.
uint8_t scan_for_char(uint8_t ch);

}  // namespace plat
