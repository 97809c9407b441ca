// The codes a key event carries, named once for every program: the
// character a key types and the scan code of the key on a US keyboard.
// Esc, for one, is character 27 with scan code 0x01; a routine that reads the
// character and one that reads the scan code both see Esc.
#pragma once

#include <cstdint>

namespace plat {

// Characters of the keys that type one.
namespace chars {
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kEsc = 0x1B;
}  // namespace chars

// Scan codes. Extended keys come with character 0.
namespace scans {
constexpr uint8_t kEsc = 0x01;
constexpr uint8_t kBackspace = 0x0E;
constexpr uint8_t kTab = 0x0F;
constexpr uint8_t kW = 0x11;
constexpr uint8_t kR = 0x13;
constexpr uint8_t kT = 0x14;
constexpr uint8_t kEnter = 0x1C;
constexpr uint8_t kA = 0x1E;
constexpr uint8_t kS = 0x1F;
constexpr uint8_t kD = 0x20;
constexpr uint8_t kV = 0x2F;
constexpr uint8_t kF1 = 0x3B;
constexpr uint8_t kF10 = 0x44;
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kPgUp = 0x49;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kEnd = 0x4F;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kPgDn = 0x51;
constexpr uint8_t kIns = 0x52;
constexpr uint8_t kDel = 0x53;
constexpr uint8_t kF11 = 0x85;
constexpr uint8_t kF12 = 0x86;
}  // namespace scans

}  // namespace plat
