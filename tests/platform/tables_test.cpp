/*
 * Compares the code page and keyboard lookups with expected values listed here. The tests walk
 * arrays of cases, share no state and need no started platform layer, so they can run in any
 * order. Named keys are resolved in two steps, from name to key and from key to codes, while
 * ordinary characters are looked up directly.
 */
#include <gtest/gtest.h>

#include "platform/cp437_table.h"
#include "platform/scan_codes.h"

namespace plat {
namespace {

struct Glyph {
  uint8_t code;
  const char* utf8;
};

// Glyphs of the PC screen font the programs draw with; a wrong one shows.
const Glyph kGlyphs[] = {
    {0x00, " "}, {0x07, "•"}, {0x10, "►"}, {0x11, "◄"}, {0x18, "↑"}, {0x19, "↓"}, {0x1A, "→"},
    {0x1B, "←"}, {0x1E, "▲"}, {0x1F, "▼"}, {0x20, " "}, {0x41, "A"}, {0x7F, "⌂"}, {0x80, "Ç"},
    {0x81, "ü"}, {0xB0, "░"}, {0xB1, "▒"}, {0xB2, "▓"}, {0xB3, "│"}, {0xB4, "┤"}, {0xBA, "║"},
    {0xBB, "╗"}, {0xBC, "╝"}, {0xBF, "┐"}, {0xC0, "└"}, {0xC1, "┴"}, {0xC2, "┬"}, {0xC3, "├"},
    {0xC4, "─"}, {0xC5, "┼"}, {0xC8, "╚"}, {0xC9, "╔"}, {0xCD, "═"}, {0xCE, "╬"}, {0xD9, "┘"},
    {0xDA, "┌"}, {0xDB, "█"}, {0xDC, "▄"}, {0xDF, "▀"}, {0xE1, "ß"}, {0xE3, "π"}, {0xF1, "±"},
    {0xF8, "°"}, {0xFA, "·"}, {0xFD, "²"}, {0xFE, "■"},
};

TEST(Cp437, GlyphsOfTheScreenFont) {
  for (const auto& g : kGlyphs) EXPECT_EQ(cp437_to_utf8(g.code), g.utf8) << "code " << int(g.code);
}

// Starts at 1 because code 0 shows as a blank, just as 0x20 does, and a blank can map back to only
// one of them. Passing also proves that no two of the codes 1 to 255 share a character.
TEST(Cp437, EveryNonBlankCodeMapsBackToItself) {
  for (int c = 1; c < 256; ++c) {
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(c))), c) << "code " << c;
  }
  // A character outside the code page gives -1, which no real code can equal.
  EXPECT_EQ(unicode_to_cp437(U'€'), -1);
}

// A ch of 0 marks an extended key, which is told apart by scan alone: Home is 0 with 0x47.
struct KeyCase {
  const char* name;
  uint8_t mods;
  uint8_t ch, scan;
};

// Codes of the PC keyboard service for named keys and their shifted forms.
const KeyCase kNamed[] = {
    {"Enter", 0, 0x0D, 0x1C},
    {"Esc", 0, 0x1B, 0x01},
    {"Tab", 0, 0x09, 0x0F},
    {"Bksp", 0, 0x08, 0x0E},
    {"Up", 0, 0, 0x48},
    {"Down", 0, 0, 0x50},
    {"Left", 0, 0, 0x4B},
    {"Right", 0, 0, 0x4D},
    {"Home", 0, 0, 0x47},
    {"End", 0, 0, 0x4F},
    {"PgUp", 0, 0, 0x49},
    {"PgDn", 0, 0, 0x51},
    {"Ins", 0, 0, 0x52},
    {"Del", 0, 0, 0x53},
    {"F1", 0, 0, 0x3B},
    {"F10", 0, 0, 0x44},
    {"F11", 0, 0, 0x85},
    {"F12", 0, 0, 0x86},
    {"Right", kLeftShift, 0, 0x4D},
    {"Tab", kLeftShift, 0, 0x0F},
    {"F1", kLeftShift, 0, 0x54},
    {"F10", kLeftShift, 0, 0x5D},
    {"F1", kCtrl, 0, 0x5E},
    {"F1", kAlt, 0, 0x68},
    {"Left", kCtrl, 0, 0x73},
    {"Right", kCtrl, 0, 0x74},
    {"PgUp", kCtrl, 0, 0x84},
    {"PgDn", kCtrl, 0, 0x76},
    {"Enter", kCtrl, 0x0A, 0x1C},
    {"Up", kAlt, 0, 0x98},
};

TEST(ScanCodes, NamedKeys) {
  for (const auto& c : kNamed) {
    NamedKey k;
    // Stops the test on an unknown name, since k would then hold no usable key.
    ASSERT_TRUE(named_key_from_name(c.name, k)) << c.name;
    // Modifiers may change either code: Shift turns F1 from 0x3B into 0x54 but leaves Right at
    // 0x4D, and Ctrl+Enter keeps its scan while ch becomes 0x0A.
    Key got = named_key(k, c.mods);
    EXPECT_EQ(got.ch, c.ch) << c.name << " mods " << int(c.mods);
    EXPECT_EQ(got.scan, c.scan) << c.name << " mods " << int(c.mods);
  }
  NamedKey k;
  // Names match whatever their case; the table spells this one PgDn.
  EXPECT_TRUE(named_key_from_name("pgdn", k));
  EXPECT_FALSE(named_key_from_name("F13", k));
}

// Here name holds a single character. Characters on the same key share a scan code, as 1 and ! do
// with 0x02, yet Alt+1 has its own, 0x78.
const KeyCase kChars[] = {
    {"a", 0, 'a', 0x1E},          {"A", 0, 'A', 0x1E},   {"s", 0, 's', 0x1F},
    {"d", 0, 'd', 0x20},          {"r", 0, 'r', 0x13},   {"t", 0, 't', 0x14},
    {"v", 0, 'v', 0x2F},          {"w", 0, 'w', 0x11},   {"q", 0, 'q', 0x10},
    {"m", 0, 'm', 0x32},          {"z", 0, 'z', 0x2C},   {"1", 0, '1', 0x02},
    {"0", 0, '0', 0x0B},          {" ", 0, ' ', 0x39},   {"-", 0, '-', 0x0C},
    {"/", 0, '/', 0x35},          {"?", 0, '?', 0x35},   {"!", 0, '!', 0x02},
    {"~", 0, '~', 0x29},          {"\\", 0, '\\', 0x2B}, {"c", kCtrl, 0x03, 0x2E},
    {"a", kCtrl, 0x01, 0x1E},     {"x", kAlt, 0, 0x2D},  {"1", kAlt, 0, 0x78},
    {"a", kLeftShift, 'A', 0x1E},
};

TEST(ScanCodes, OrdinaryKeysOfAUsKeyboard) {
  for (const auto& c : kChars) {
    Key got = key_for_char(static_cast<uint8_t>(c.name[0]), c.mods);
    EXPECT_EQ(got.ch, c.ch) << c.name << " mods " << int(c.mods);
    EXPECT_EQ(got.scan, c.scan) << c.name << " mods " << int(c.mods);
  }
  // Ctrl with a letter can yield these same characters, 0x0D being Ctrl+m, but without modifiers
  // the scan is that of the key itself: Enter, not m.
  EXPECT_EQ(scan_for_char(0x1B), 0x01);
  EXPECT_EQ(scan_for_char(0x0D), 0x1C);
  EXPECT_EQ(scan_for_char(0x08), 0x0E);
  EXPECT_EQ(scan_for_char(0x09), 0x0F);
}

}  // namespace
}  // namespace plat
