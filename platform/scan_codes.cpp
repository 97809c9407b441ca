/*
 * Turns key names and characters, with their shift flags, into the character and scan code pairs a
 * PC keyboard gives. Named keys go through one table: named_key_from_name finds the row and
 * named_key picks the column for the modifiers. Characters go through key_for_char, which settles
 * the Alt and Ctrl cases itself and takes the other scan codes from scan_for_char. The tables are
 * constant and no state is kept, so calls may come in any order.
 */
#include "platform/scan_codes.h"

#include <cctype>
#include <string>

namespace plat {
namespace {

// One key's codes under each modifier. A row's position in kNamed is its NamedKey value, so rows
// and enumerators must keep the same order.
struct NamedCodes {
  const char* name;
  Key plain, shift, ctrl, alt;
};

// Shifted variants a PC keyboard service gives; where it gives none of its
// own (Shift+Up) the plain code stands and only the shift flag tells.
constexpr NamedCodes kNamed[] = {
    {"Enter", {0x0D, 0x1C}, {0x0D, 0x1C}, {0x0A, 0x1C}, {0, 0x1C}},
    {"Esc", {0x1B, 0x01}, {0x1B, 0x01}, {0x1B, 0x01}, {0, 0x01}},
    {"Tab", {0x09, 0x0F}, {0, 0x0F}, {0, 0x94}, {0, 0xA5}},
    {"Bksp", {0x08, 0x0E}, {0x08, 0x0E}, {0x7F, 0x0E}, {0, 0x0E}},
    {"Ins", {0, 0x52}, {0, 0x52}, {0, 0x92}, {0, 0xA2}},
    {"Del", {0, 0x53}, {0, 0x53}, {0, 0x93}, {0, 0xA3}},
    {"Home", {0, 0x47}, {0, 0x47}, {0, 0x77}, {0, 0x97}},
    {"End", {0, 0x4F}, {0, 0x4F}, {0, 0x75}, {0, 0x9F}},
    {"PgUp", {0, 0x49}, {0, 0x49}, {0, 0x84}, {0, 0x99}},
    {"PgDn", {0, 0x51}, {0, 0x51}, {0, 0x76}, {0, 0xA1}},
    {"Up", {0, 0x48}, {0, 0x48}, {0, 0x8D}, {0, 0x98}},
    {"Down", {0, 0x50}, {0, 0x50}, {0, 0x91}, {0, 0xA0}},
    {"Left", {0, 0x4B}, {0, 0x4B}, {0, 0x73}, {0, 0x9B}},
    {"Right", {0, 0x4D}, {0, 0x4D}, {0, 0x74}, {0, 0x9D}},
    {"F1", {0, 0x3B}, {0, 0x54}, {0, 0x5E}, {0, 0x68}},
    {"F2", {0, 0x3C}, {0, 0x55}, {0, 0x5F}, {0, 0x69}},
    {"F3", {0, 0x3D}, {0, 0x56}, {0, 0x60}, {0, 0x6A}},
    {"F4", {0, 0x3E}, {0, 0x57}, {0, 0x61}, {0, 0x6B}},
    {"F5", {0, 0x3F}, {0, 0x58}, {0, 0x62}, {0, 0x6C}},
    {"F6", {0, 0x40}, {0, 0x59}, {0, 0x63}, {0, 0x6D}},
    {"F7", {0, 0x41}, {0, 0x5A}, {0, 0x64}, {0, 0x6E}},
    {"F8", {0, 0x42}, {0, 0x5B}, {0, 0x65}, {0, 0x6F}},
    {"F9", {0, 0x43}, {0, 0x5C}, {0, 0x66}, {0, 0x70}},
    {"F10", {0, 0x44}, {0, 0x5D}, {0, 0x67}, {0, 0x71}},
    {"F11", {0, 0x85}, {0, 0x87}, {0, 0x89}, {0, 0x8B}},
    {"F12", {0, 0x86}, {0, 0x88}, {0, 0x8A}, {0, 0x8C}},
};

// Scan codes of the printable ASCII range, 0x20 to 0x7E, US layout.
constexpr uint8_t kPrintableScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

bool same_name(std::string_view a, const char* b) {
  std::string_view bv(b);
  if (a.size() != bv.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(bv[i])))
      return false;
  return true;
}

}  // namespace

// When several modifiers are down, Alt wins over Ctrl and Ctrl over Shift: F1 with Ctrl and Shift
// gives scan 0x5E. k is not range-checked, so it must be a value that has a row.
Key named_key(NamedKey k, uint8_t mods) {
  const NamedCodes& c = kNamed[static_cast<int>(k)];
  if (mods & kAlt) return c.alt;
  if (mods & kCtrl) return c.ctrl;
  if (mods & (kLeftShift | kRightShift)) return c.shift;
  return c.plain;
}

// Case is ignored but the whole name must match: "pgup" is found, "PgU" is not. On false, out is
// left as it was.
bool named_key_from_name(std::string_view name, NamedKey& out) {
  for (size_t i = 0; i < std::size(kNamed); ++i) {
    if (same_name(name, kNamed[i].name)) {
      out = static_cast<NamedKey>(i);
      return true;
    }
  }
  return false;
}

uint8_t scan_for_char(uint8_t ch) {
  // Both cases of a letter share a key: 'A' (index 33) and 'a' (index 65) both give 0x1E.
  if (ch >= 0x20 && ch <= 0x7E) return kPrintableScan[ch - 0x20];
  switch (ch) {
    case 0x08:
    case 0x7F:
      return 0x0E;
    case 0x09:
      return 0x0F;
    case 0x0A:
    case 0x0D:
      return 0x1C;
    case 0x1B:
      return 0x01;
    case 0x00:
      return 0x03;  // Ctrl+@ sits on the 2 key
    case 0x1C:
      return 0x2B;
    case 0x1D:
      return 0x1B;
    case 0x1E:
      return 0x07;
    case 0x1F:
      return 0x0C;
    default:
      break;
  }
  // Control codes 1 to 26 map back to their letters: 3 gives 'c', scan 0x2E. Codes 8, 9, 10 and 13
  // never get here, as the switch above gives them to Bksp, Tab and Enter.
  if (ch >= 1 && ch <= 26) return kPrintableScan['a' + ch - 1 - 0x20];
  // Only bytes from 0x80 up end here, having no key in the table.
  return 0;
}

Key key_for_char(uint8_t ch, uint8_t mods) {
  // The range test keeps letters to ASCII even if the locale counts higher bytes as letters.
  const bool letter = std::isalpha(ch) && ch < 0x80;
  if (mods & kAlt) {
    // The PC gives Alt+letter and Alt+digit as extended keys of their own.
    if (ch >= '1' && ch <= '9') return {0, static_cast<uint8_t>(0x78 + ch - '1')};
    if (ch == '0') return {0, 0x81};
    if (ch == '-') return {0, 0x82};
    if (ch == '=') return {0, 0x83};
    return {0, scan_for_char(ch)};
  }
  if (mods & kCtrl) {
    // The low five bits make the control code, so 'c' and 'C' both give 3. The scan code is looked
    // up from the letter, not the result: Ctrl+H gives 0x08 with scan 0x23, which tells it from
    // Bksp with 0x0E.
    if (letter) return {static_cast<uint8_t>(ch & 0x1F), scan_for_char(ch)};
    switch (ch) {
      case '@':
      case '2':
        return {0x00, 0x03};
      case '[':
        return {0x1B, 0x1A};
      case '\\':
        return {0x1C, 0x2B};
      case ']':
        return {0x1D, 0x1B};
      case '^':
      case '6':
        return {0x1E, 0x07};
      case '_':
      case '-':
        return {0x1F, 0x0C};
      default:
        break;
    }
  }
  // Shift changes letters only; '1' stays '1', so a caller wanting '!' passes '!'. Ctrl with a
  // character not listed above also ends here and gives the plain key.
  if ((mods & (kLeftShift | kRightShift)) && letter) ch = static_cast<uint8_t>(std::toupper(ch));
  return {ch, scan_for_char(ch)};
}

}  // namespace plat
