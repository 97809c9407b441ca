/*
 * Delivers keys one at a time, with room to look one key ahead. A peeked key is parked together
 * with the shift flags of the moment it was taken, and ReadKey hands it out before asking the
 * platform for another. Peeking leaves shiftState alone; it changes when the key is read.
 */
#include "display/key_input.h"

#include <optional>

#include "platform/platform.h"

namespace glimdar {

std::bitset<8> shiftState;

namespace {

struct HeldKey {
  KeyPress key;
  uint8_t flags;
};

// A key looked at by KeyWaiting stays here until ReadKey takes it.
std::optional<HeldKey> held;

std::bitset<8> FromShiftByte(uint8_t flags) {
  std::bitset<8> s;
  // The order is reversed: flag byte 0x02 has bit 1 set, which lands in element 6, LeftShift.
  for (int k = 0; k < 8; ++k) s[k] = (flags >> (7 - k)) & 1;
  return s;
}

HeldKey Take() {
  const plat::Key k = plat::read_key();
  return HeldKey{KeyPress{k.scan, k.ch}, plat::shift_flags()};
}

}  // namespace

bool ShiftHeld(ShiftKey k) {
  return shiftState[static_cast<size_t>(k)];
}

KeyPress ReadKey() {
  const HeldKey h = held ? *held : Take();
  held.reset();
  shiftState = FromShiftByte(h.flags);
  return h.key;
}

bool KeyWaiting(KeyPress& key) {
  if (!held && plat::key_waiting()) held = Take();
  if (held) key = held->key;
  return held.has_value();
}

bool KeyWaiting() {
  KeyPress ignored;
  return KeyWaiting(ignored);
}

void DiscardTypeAhead() {
  while (KeyWaiting()) ReadKey();
}

}  // namespace glimdar
