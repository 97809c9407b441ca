// Keys as the PC keyboard service delivers them, and the shift-key state of
// the last key read.
#pragma once

#include <bitset>
#include <cstdint>

namespace glimdar {

struct KeyPress {
  uint8_t scan = 0;  // PC scan code
  uint8_t ch = 0;    // character, 0 for an extended key
};

// Element k of shiftState is bit 7 - k of the shift-flag byte.
enum class ShiftKey : uint8_t {
  Insert,
  CapsLock,
  NumLock,
  ScrollLock,
  Alt,
  Ctrl,
  LeftShift,
  RightShift
};
extern std::bitset<8> shiftState;
bool ShiftHeld(ShiftKey k);  // k is in shiftState

// Waits for a key, then takes the shift flags into shiftState.
KeyPress ReadKey();
// True when a key is waiting; it stays waiting (ReadKey returns it next).
bool KeyWaiting();
bool KeyWaiting(KeyPress& key);
// Drops every key already typed.
void DiscardTypeAhead();

}  // namespace glimdar
