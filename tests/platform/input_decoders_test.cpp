// The terminal's bytes as PC events: SGR and X10 mouse reports, what follows
// a lone ESC, characters, ncurses key codes and the xterm key sequences.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/mouse_decoder.h"

namespace plat::detail {
namespace {

// A terminal that has sent these characters and then nothing; a code point
// of kCodeMark makes the next one an ncurses key code.
constexpr char32_t kCodeMark = 0x10FFFF;

// Plays the terminal for the decoders: each call hands out the next input and notes how long the
// caller was ready to wait. Once the characters are used up it returns an Input as default-made,
// which stands for nothing having arrived.
struct Feed {
  std::u32string bytes;
  size_t at = 0;
  std::vector<int> waits;
  Input operator()(int wait_ms) {
    waits.push_back(wait_ms);
    Input in;
    if (at >= bytes.size()) return in;
    in.kind = Input::Kind::Char;
    // The mark and the value after it make one Input, so a mark must always be followed by its
    // code.
    if (bytes[at] == kCodeMark) {
      in.kind = Input::Kind::Code;
      ++at;
    }
    in.value = static_cast<int32_t>(bytes[at++]);
    return in;
  }
};

// What follows the ESC that ncurses handed over alone.
std::vector<Decoded> after_escape(const std::u32string& bytes, Feed* seen = nullptr) {
  Feed feed;
  feed.bytes = bytes;
  std::vector<Decoded> out;
  // Passed through a lambda that refers to feed, so the position and the waits gather in this one
  // object and can be copied to seen afterwards.
  decode_escape([&](int ms) { return feed(ms); }, out);
  if (seen) *seen = feed;
  return out;
}

// Button states are bits: 1 left, 2 right, 4 middle, so 3 is left and right held together. The
// reports number the buttons otherwise, with code 1 for the middle and code 2 for the right one.
// col, row and after are compared only where event is true.
struct ReportCase {
  const char* what;
  std::u32string after_esc;
  uint8_t held;  // buttons before
  bool event;    // a mouse event results
  int col, row;
  uint8_t after;
};

// Cells in both forms are 1-based (X10: plus 32); events are 0-based.
const ReportCase kReports[] = {
    {"SGR left press", U"[<0;10;5M", 0, true, 9, 4, 1},
    {"SGR left release", U"[<0;10;5m", 1, true, 9, 4, 0},
    {"SGR right press", U"[<2;1;1M", 1, true, 0, 0, 3},
    {"SGR middle press, far corner", U"[<1;80;25M", 0, true, 79, 24, 4},
    {"SGR right release keeps left", U"[<2;3;3m", 3, true, 2, 2, 1},
    {"SGR move keeps the buttons", U"[<32;3;4M", 1, true, 2, 3, 1},
    {"SGR move with no button", U"[<35;12;7M", 0, true, 11, 6, 0},
    {"SGR Shift+press: modifier bits ignored", U"[<4;2;2M", 0, true, 1, 1, 1},
    {"SGR wheel: nothing", U"[<64;3;4M", 0, false, 0, 0, 0},
    {"SGR cut short", U"[<0;10", 0, false, 0, 0, 0},
    {"SGR a fourth field", U"[<0;1;1;1M", 0, false, 0, 0, 0},
    {"SGR a stray letter", U"[<0;1x;1M", 0, false, 0, 0, 0},
    {"SGR ends before the row", U"[<0;1M", 0, false, 0, 0, 0},
    {"SGR too long", U"[<0000000000000000000000;1;1M", 0, false, 0, 0, 0},
    {"X10 left press at the origin", U"[M !!", 0, true, 0, 0, 1},
    {"X10 release lets go of every button", U"[M#++", 5, true, 10, 10, 0},
    {"X10 right press, far corner", U"[M\"p9", 0, true, 79, 24, 2},
    {"X10 middle press", U"[M!%&", 0, true, 4, 5, 4},
    {"X10 move keeps the buttons", U"[M@+,", 1, true, 10, 11, 1},
    {"X10 move with nothing held (code 35)", U"[MC+,", 0, true, 10, 11, 0},
    {"X10 wheel: nothing", U"[M`!!", 0, false, 0, 0, 0},
    {"X10 cut short", U"[M !", 0, false, 0, 0, 0},
    {"X10 cell past 223 stops at 255", U"[M \u0400!", 0, true, 222, 0, 1},
};

// An X10 report sends each number as a character 32 higher. In the far corner case '"' is 34,
// giving code 2, the right button; 'p' is 112, giving column 80 and so 79 from 0; and '9' is 57,
// giving row 24. Code 3 is a release that names no button, so all are let go. A character above
// 255 is cut to 255, which gives column 222.
TEST(MouseReports, SgrAndX10ToButtonsAndCells) {
  for (const ReportCase& c : kReports) {
    const std::vector<Decoded> out = after_escape(c.after_esc);
    uint8_t after = 0;
    // The tests run from left to right, so out[0] is looked at only when there is exactly one
    // entry. buttons_after() both decides whether the report counts and fills in the new state.
    const bool event = out.size() == 1 && out[0].kind == Decoded::Kind::Mouse &&
                       buttons_after(c.held, out[0].report, after);
    ASSERT_EQ(event, c.event) << c.what;
    // A report that is dropped never turns into keys of its bytes.
    if (!c.event) {
      // A dropped report may still leave an entry in out, but no key: otherwise the digits of a
      // broken report would arrive as typing.
      for (const Decoded& d : out) EXPECT_NE(d.kind, Decoded::Kind::Key) << c.what;
      continue;
    }
    EXPECT_EQ(out[0].report.col, c.col) << c.what;
    EXPECT_EQ(out[0].report.row, c.row) << c.what;
    EXPECT_EQ(after, c.after) << c.what;
  }
}

TEST(MouseReports, TheRestOfAReportIsWaitedForButWhatFollowsEscIsNot) {
  Feed seen;
  after_escape(U"[<0;1;1M", &seen);
  // Without a third wait the loop below would check nothing and still pass.
  ASSERT_GE(seen.waits.size(), 3u);
  EXPECT_EQ(seen.waits[0], 0);  // '[' and '<' are there already or it is no report
  EXPECT_EQ(seen.waits[1], 0);
  // Once "[<" has been seen the rest is sure to be a report, so each later read allows time for
  // bytes that are still on their way.
  for (size_t i = 2; i < seen.waits.size(); ++i) EXPECT_GT(seen.waits[i], 0);
  // An ncurses key code in the middle ends the report.
  EXPECT_TRUE(after_escape(U"[<0;1" + std::u32string(1, kCodeMark) + U"A;1M").empty());
}

// A ButtonChange lists the buttons pressed, released and clicked as bits, then whether the mouse
// moved. Each button that changes gives a state of its own: pressing left and right at once yields
// 1, then 3. Releasing 2 from a held 6 leaves 4, and a move alone repeats the held state once.
TEST(MouseReports, NcursesButtonEventsInOrder) {
  struct Case {
    const char* what;
    ButtonChange change;
    uint8_t held;
    std::vector<uint8_t> states;
  };
  const Case cases[] = {
      {"press left", {1, 0, 0, false}, 0, {1}},
      {"release right keeps middle", {0, 2, 0, false}, 6, {4}},
      {"a click is a press and a release", {0, 0, 1, false}, 0, {1, 0}},
      {"press left and right together", {3, 0, 0, false}, 0, {1, 3}},
      {"a move alone", {0, 0, 0, true}, 2, {2}},
      {"a move with a press is one event", {4, 0, 0, true}, 0, {4}},
      {"nothing", {0, 0, 0, false}, 1, {}},
  };
  for (const Case& c : cases) {
    // A copy, since button_states() changes the variable it is given.
    uint8_t held = c.held;
    uint8_t states[12];
    const int n = button_states(held, c.change, states);
    // Only the first n entries have been written, so no others are read.
    EXPECT_EQ(std::vector<uint8_t>(states, states + n), c.states) << c.what;
    // The held state must end up equal to the last one reported, or stay untouched when nothing
    // was reported. The next change builds on it.
    EXPECT_EQ(held, c.states.empty() ? c.held : c.states.back()) << c.what;
  }
}

// ch is 0 for keys that give no character, such as the arrows or Alt with a letter. The scan code
// then tells them apart.
struct KeyWant {
  uint8_t ch, scan, flags;
};

std::vector<KeyWant> keys_of(const std::vector<Decoded>& out) {
  std::vector<KeyWant> keys;
  // Passes over mouse reports, codes and chords, so a caller that wants to know of stray events
  // has to check the size of the list as well.
  for (const Decoded& d : out)
    if (d.kind == Decoded::Kind::Key) keys.push_back({d.key.ch, d.key.scan, d.flags});
  return keys;
}

// Lets EXPECT_EQ compare whole vectors of keys.
bool operator==(const KeyWant& a, const KeyWant& b) {
  return a.ch == b.ch && a.scan == b.scan && a.flags == b.flags;
}

std::ostream& operator<<(std::ostream& os, const KeyWant& k) {
  // The casts make the numbers readable, since a uint8_t would be printed as a character.
  return os << "{ch " << int(k.ch) << " scan " << int(k.scan) << " flags " << int(k.flags) << "}";
}

// PC keyboard values: character, scan code, shift flags.
const KeyWant kEsc{27, 0x01, 0}, kEnter{13, 0x1C, 0};

TEST(EscapeSequences, WhatFollowsALoneEsc) {
  struct Case {
    const char* what;
    std::u32string after_esc;
    std::vector<KeyWant> keys;
  };
  // A printable character after ESC becomes Alt with that key, whereas a control character leaves
  // Esc as a key of its own, followed by the other key. For "[Z", which is no known sequence,
  // nothing is lost: '[' becomes Alt+[ and Z follows as a plain key.
  const Case cases[] = {
      {"Esc alone", U"", {kEsc}},
      {"Alt+x", U"x", {{0, 0x2D, kAlt}}},
      {"Alt+3", U"3", {{0, 0x7A, kAlt}}},
      {"Alt+[ alone", U"[", {{0, 0x1A, kAlt}}},
      {"an unknown CSI: Alt+[ then its letter", U"[Z", {{0, 0x1A, kAlt}, {'Z', 0x2C, 0}}},
      {"Esc then Ctrl+A", U"\x01", {kEsc, {1, 0x1E, kCtrl}}},
      {"Esc then Enter", U"\r", {kEsc, kEnter}},
      {"Esc then Bksp (DEL is no Alt)", U"\x7f", {kEsc, {8, 0x0E, 0}}},
      {"Esc Esc", U"\x1b", {kEsc, kEsc}},
  };
  for (const Case& c : cases) {
    const std::vector<Decoded> out = after_escape(c.after_esc);
    EXPECT_EQ(keys_of(out), c.keys) << c.what;
    // keys_of() hides other kinds of events, so the sizes are compared to show that there are
    // none.
    EXPECT_EQ(out.size(), c.keys.size()) << c.what;
  }
  // A key code after Esc is handed on as an event of its own.
  const std::vector<Decoded> out = after_escape(std::u32string(1, kCodeMark) + U"\u0103");
  // The entry at index 1 is read below, so both have to be there.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(keys_of(out), std::vector<KeyWant>{kEsc});
  EXPECT_EQ(out[1].kind, Decoded::Kind::Code);
  EXPECT_EQ(out[1].code, 0x103);
}

TEST(KeyDecoder, CharactersAsPcKeys) {
  struct Case {
    char32_t wc;
    uint8_t extra;
    KeyWant key;
  };
  // 13 is Enter and 10 is Ctrl+Enter, with the same scan code, while 8 and 127 both mean Bksp.
  // Characters beyond ASCII take their code page 437 value and no scan code. The second column
  // holds shift flags to add: with kAlt, 'x' loses its character and keeps scan code 0x2D.
  const Case cases[] = {
      {27, 0, kEsc},
      {13, 0, kEnter},
      {10, 0, {10, 0x1C, kCtrl}},  // Ctrl+Enter
      {9, 0, {9, 0x0F, 0}},
      {8, 0, {8, 0x0E, 0}},
      {127, 0, {8, 0x0E, 0}},
      {1, 0, {1, 0x1E, kCtrl}},  // Ctrl+A
      {26, 0, {26, 0x2C, kCtrl}},
      {0, 0, {0, 0x03, kCtrl}},    // Ctrl+@
      {28, 0, {28, 0x2B, kCtrl}},  // Ctrl+backslash
      {29, 0, {29, 0x1B, kCtrl}},  // Ctrl+]
      {'a', 0, {'a', 0x1E, 0}},
      {'A', 0, {'A', 0x1E, 0}},
      {' ', 0, {' ', 0x39, 0}},
      {U'é', 0, {0x82, 0, 0}},  // code page 437
      {U'±', 0, {0xF1, 0, 0}},
      {'x', kAlt, {0, 0x2D, kAlt}},
  };
  for (const Case& c : cases) {
    Decoded d;
    ASSERT_TRUE(key_of_char(c.wc, c.extra, d)) << int(c.wc);
    EXPECT_EQ(keys_of({d}), std::vector<KeyWant>{c.key}) << "character " << int(c.wc);
  }
  Decoded d;
  EXPECT_FALSE(key_of_char(U'€', 0, d));  // no such character on this screen
}

TEST(KeyDecoder, NcursesCodesAsPcKeys) {
  // Stands for codes learned at run time. Both numbers lie above KEY_MAX, the largest code that
  // ncurses defines itself, so they cannot clash with the KEY_ names below.
  const std::vector<ModKey> taught = {{1500, NamedKey::Up, kCtrl}, {1501, NamedKey::Del, kAlt}};
  struct Case {
    int code;
    KeyWant key;
  };
  // Function keys come in blocks of twelve: 14 is 12 + 2, so Shift+F2; 25 is 24 + 1, so Ctrl+F1;
  // and 49 is 48 + 1, so Alt+F1.
  const Case cases[] = {
      {KEY_UP, {0, 0x48, 0}},
      {KEY_NPAGE, {0, 0x51, 0}},
      {KEY_A1, {0, 0x47, 0}},  // keypad Home
      {KEY_SR, {0, 0x48, kLeftShift}},
      {KEY_SRIGHT, {0, 0x4D, kLeftShift}},
      {KEY_BTAB, {0, 0x0F, kLeftShift}},
      {KEY_ENTER, kEnter},
      {KEY_F(1), {0, 0x3B, 0}},
      {KEY_F(11), {0, 0x85, 0}},
      {KEY_F(14), {0, 0x55, kLeftShift}},  // Shift+F2
      {KEY_F(25), {0, 0x5E, kCtrl}},       // Ctrl+F1
      {KEY_F(49), {0, 0x68, kAlt}},        // Alt+F1
      {1500, {0, 0x8D, kCtrl}},            // Ctrl+Up, taught
      {1501, {0, 0xA3, kAlt}},             // Alt+Del, taught
  };
  for (const Case& c : cases) {
    Decoded d;
    ASSERT_TRUE(key_of_code(c.code, taught, d)) << c.code;
    EXPECT_EQ(keys_of({d}), std::vector<KeyWant>{c.key}) << "code " << c.code;
  }
  Decoded chord;
  ASSERT_TRUE(key_of_code(KEY_F(12), taught, chord));
  // F12 succeeds without being a key, so a caller has to look at kind before it uses the result.
  EXPECT_EQ(chord.kind, Decoded::Kind::Chord);
  Decoded d;
  // Resizing and mouse events share the range of the key codes but are no keys, and the false
  // result tells the caller so.
  EXPECT_FALSE(key_of_code(KEY_RESIZE, taught, d));
  EXPECT_FALSE(key_of_code(KEY_MOUSE, taught, d));
}

TEST(KeyDecoder, XtermSequencesAndCapabilities) {
  struct Case {
    const char* bytes;
    NamedKey key;
    uint8_t mods;
  };
  // The number after the ';' is 1 plus the modifier bits, where Shift counts 1, Alt 2 and Ctrl 4.
  // So 5 is Ctrl, 4 is Alt with Shift, and 8 is all three. Forms without that number carry no
  // modifier.
  const Case cases[] = {
      {"\033[1;2A", NamedKey::Up, kLeftShift},
      {"\033[1;5B", NamedKey::Down, kCtrl},
      {"\033[1;3C", NamedKey::Right, kAlt},
      {"\033[1;4D", NamedKey::Left, kAlt | kLeftShift},
      {"\033[1;8H", NamedKey::Home, kCtrl | kAlt | kLeftShift},
      {"\033[1;7F", NamedKey::End, kCtrl | kAlt},
      {"\033[5;5~", NamedKey::PgUp, kCtrl},
      {"\033[6;2~", NamedKey::PgDn, kLeftShift},
      {"\033[2;3~", NamedKey::Ins, kAlt},
      {"\033[3;6~", NamedKey::Del, kCtrl | kLeftShift},
      {"\033[H", NamedKey::Home, 0},
      {"\033OF", NamedKey::End, 0},
      {"\033[1~", NamedKey::Home, 0},
      {"\033[4~", NamedKey::End, 0},
  };
  const std::vector<KeySequence> seqs = xterm_key_sequences();
  for (const Case& c : cases) {
    int found = 0;
    for (const KeySequence& s : seqs)
      if (s.bytes == c.bytes) {
        ++found;
        // The + 1 skips the ESC byte, so that a failure message does not send a live escape
        // sequence to the terminal.
        EXPECT_EQ(s.key, c.key) << c.bytes + 1;
        EXPECT_EQ(s.mods, c.mods) << c.bytes + 1;
      }
    // Exactly one entry may match: none means the key is unknown, and two would give the same
    // bytes two meanings.
    EXPECT_EQ(found, 1) << c.bytes + 1;
  }
  // Ten keys with modifiers 2 to 8, and six plain Home and End forms.
  EXPECT_EQ(seqs.size(), 10u * 7u + 6u);

  struct Cap {
    const char* cap;
    NamedKey key;
    uint8_t mods;
  };
  // The digit at the end of a capability's name follows the same numbering as in the sequences:
  // kDN2 is Shift+Down, kPRV3 is Alt+PgUp and kDC8 is Del with all three modifiers.
  const Cap caps[] = {{"kRIT5", NamedKey::Right, kCtrl},
                      {"kDN2", NamedKey::Down, kLeftShift},
                      {"kPRV3", NamedKey::PgUp, kAlt},
                      {"kDC8", NamedKey::Del, kCtrl | kAlt | kLeftShift}};
  const std::vector<KeyCap> all = modified_key_caps();
  for (const Cap& c : caps) {
    bool found = false;
    for (const KeyCap& k : all)
      if (k.cap == c.cap) {
        found = true;
        EXPECT_EQ(k.key, c.key) << c.cap;
        EXPECT_EQ(k.mods, c.mods) << c.cap;
      }
    EXPECT_TRUE(found) << c.cap;
  }
}

}  // namespace
}  // namespace plat::detail
