// Characters, ncurses key codes and escape sequences as PC keys.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "platform/key_decoder.h"

#include <curses.h>

#include "platform/cp437_table.h"

namespace plat::detail {

namespace {

// What has already arrived after ESC is part of it; the rest of a mouse
// report is on its way.
constexpr int kFollowWaitMs = 0;
// Applies to each character of a report, not to the report as a whole, so the wait starts afresh
// after every byte that arrives.
constexpr int kReportWaitMs = 25;

Decoded key_event(Key k, uint8_t flags) {
  Decoded d;
  d.kind = Decoded::Kind::Key;
  d.key = k;
  d.flags = flags;
  return d;
}

// The shift state goes in twice: named_key picks the key for it, and flags carries it beside the
// key.
Decoded named(NamedKey k, uint8_t mods) {
  return key_event(named_key(k, mods), mods);
}

// A character that key_of_char turns down is dropped without a trace, so callers need no check of
// their own.
void append_char(char32_t wc, uint8_t mods, std::vector<Decoded>& out) {
  Decoded d;
  if (key_of_char(wc, mods, d)) out.push_back(d);
}

// An ncurses code is passed on undecoded; turning it into a key is left to whoever reads the list,
// for instance through key_of_code.
void append_code(int code, std::vector<Decoded>& out) {
  Decoded d;
  d.kind = Decoded::Kind::Code;
  d.code = code;
  out.push_back(d);
}

// Feeds one character at a time to the parser, which keeps its progress in p, a copy that lives
// for this one report. After ESC [ < the characters 0;5;3M give code 0, column 4, row 2. A report
// cut short or broken appends nothing, and the characters it used up are not replayed as keys.
void decode_report(const ReadInput& read, ReportParser p, std::vector<Decoded>& out) {
  for (;;) {
    const Input in = read(kReportWaitMs);
    // Silence for the whole wait ends the report, and so does a key code, since a report consists
    // of characters alone.
    if (in.kind != Input::Kind::Char) return;
    Decoded d;
    d.kind = Decoded::Kind::Mouse;
    const ReportStep step = feed_report(p, static_cast<char32_t>(in.value), d.report);
    if (step == ReportStep::Broken) return;
    if (step == ReportStep::Done) {
      out.push_back(d);
      return;
    }
  }
}

// The kind is compared first because a key code and a character may share the same number.
bool is_char(const Input& in, char32_t c) {
  return in.kind == Input::Kind::Char && static_cast<char32_t>(in.value) == c;
}

}  // namespace

// Maps one character to a key, control characters first. The named keys must be tested before the
// range 1 to 26: 8, 9, 10 and 13 lie inside it and would otherwise come out as Ctrl+H, Ctrl+I,
// Ctrl+J and Ctrl+M. When the result is false, out is left as it was.
bool key_of_char(char32_t wc, uint8_t extra_mods, Decoded& out) {
  const uint8_t ctrl = kCtrl | extra_mods;
  if (wc == 27) {
    out = named(NamedKey::Esc, extra_mods);
  } else if (wc == 13) {
    out = named(NamedKey::Enter, extra_mods);
  } else if (wc == 10) {
    // Line feed is told apart from carriage return: 13 is plain Enter, 10 is Enter with Ctrl.
    out = named(NamedKey::Enter, ctrl);
  } else if (wc == 9) {
    out = named(NamedKey::Tab, extra_mods);
  } else if (wc == 8 || wc == 127) {
    out = named(NamedKey::Bksp, extra_mods);
  } else if (wc >= 1 && wc <= 26) {
    // Character 3, for example, becomes 'a' + 3 - 1 = 'c' with Ctrl added to the modifiers passed
    // in.
    out = key_event(key_for_char(static_cast<uint8_t>('a' + wc - 1), ctrl), ctrl);
  } else if (wc < 32) {
    // Indexed by the character itself. Only 0 and 28 to 31 get this far, as the branches above
    // take 1 to 27, so the zero bytes between are mere padding.
    static const char kSym[] = "@\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0[\\]^_";
    out = key_event(key_for_char(static_cast<uint8_t>(kSym[wc]), ctrl), ctrl);
  } else {
    const int b = unicode_to_cp437(wc);
    if (b < 0) return false;
    out = key_event(key_for_char(static_cast<uint8_t>(b), extra_mods), extra_mods);
  }
  return true;
}

// Looks in the fixed table first, then in the taught codes, then among the function keys; the
// first match wins, so a taught entry cannot override a code of the table.
bool key_of_code(int code, const std::vector<ModKey>& taught, Decoded& out) {
  const uint8_t S = kLeftShift;
  static const ModKey kMap[] = {
      {KEY_UP, NamedKey::Up, 0},          {KEY_DOWN, NamedKey::Down, 0},
      {KEY_LEFT, NamedKey::Left, 0},      {KEY_RIGHT, NamedKey::Right, 0},
      {KEY_HOME, NamedKey::Home, 0},      {KEY_END, NamedKey::End, 0},
      {KEY_PPAGE, NamedKey::PgUp, 0},     {KEY_NPAGE, NamedKey::PgDn, 0},
      {KEY_IC, NamedKey::Ins, 0},         {KEY_DC, NamedKey::Del, 0},
      {KEY_A1, NamedKey::Home, 0},        {KEY_A3, NamedKey::PgUp, 0},
      {KEY_C1, NamedKey::End, 0},         {KEY_C3, NamedKey::PgDn, 0},
      {KEY_ENTER, NamedKey::Enter, 0},    {KEY_BACKSPACE, NamedKey::Bksp, 0},
      {KEY_SR, NamedKey::Up, S},          {KEY_SF, NamedKey::Down, S},
      {KEY_SLEFT, NamedKey::Left, S},     {KEY_SRIGHT, NamedKey::Right, S},
      {KEY_SHOME, NamedKey::Home, S},     {KEY_SEND, NamedKey::End, S},
      {KEY_SPREVIOUS, NamedKey::PgUp, S}, {KEY_SNEXT, NamedKey::PgDn, S},
      {KEY_SIC, NamedKey::Ins, S},        {KEY_SDC, NamedKey::Del, S},
      {KEY_BTAB, NamedKey::Tab, S},
  };
  for (const ModKey& m : kMap)
    if (m.code == code) {
      out = named(m.key, m.mods);
      return true;
    }
  for (const ModKey& m : taught)
    if (m.code == code) {
      out = named(m.key, m.mods);
      return true;
    }
  // Must come before the loop below, which would otherwise report this code as a plain F12 key.
  if (code == KEY_F(12)) {
    // F12 stands for the four shift keys held together.
    out = Decoded();
    out.kind = Decoded::Kind::Chord;
    return true;
  }
  // Five banks of twelve function keys. KEY_F(15) gives f = 2 and the Shift bank, hence Shift+F3;
  // KEY_F(49) gives f = 0 and the last bank, hence Alt+F1. The cast relies on NamedKey listing F1
  // to F12 in a row.
  for (int n = 1; n <= 60; ++n) {
    if (code != KEY_F(n)) continue;
    // terminfo counts F13-F24 as Shift, then Ctrl, Ctrl+Shift and Alt.
    const int f = (n - 1) % 12;
    const uint8_t mods = n <= 12 ? 0 : n <= 24 ? S : n <= 36 ? kCtrl : n <= 48 ? (kCtrl | S) : kAlt;
    out = named(static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + f), mods);
    return true;
  }
  return false;
}

uint8_t xterm_modifiers(int m) {
  // 2 Shift, 3 Alt, 4 Shift+Alt, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt, 8 all three.
  static const uint8_t kMods[9] = {0,
                                   0,
                                   kLeftShift,
                                   kAlt,
                                   kAlt | kLeftShift,
                                   kCtrl,
                                   kCtrl | kLeftShift,
                                   kCtrl | kAlt,
                                   kCtrl | kAlt | kLeftShift};
  // A parameter outside the table counts as no modifier, the same as 0 and 1.
  return m >= 0 && m <= 8 ? kMods[m] : 0;
}

// Pairs each base name with the parameters 2 to 8, so kUP yields kUP2 with Shift up to kUP8 with
// all three modifiers: ten bases, seventy entries.
std::vector<KeyCap> modified_key_caps() {
  struct Base {
    const char* cap;
    NamedKey key;
  };
  const Base bases[] = {{"kUP", NamedKey::Up},    {"kDN", NamedKey::Down},
                        {"kLFT", NamedKey::Left}, {"kRIT", NamedKey::Right},
                        {"kHOM", NamedKey::Home}, {"kEND", NamedKey::End},
                        {"kPRV", NamedKey::PgUp}, {"kNXT", NamedKey::PgDn},
                        {"kIC", NamedKey::Ins},   {"kDC", NamedKey::Del}};
  std::vector<KeyCap> caps;
  for (const Base& b : bases)
    for (int m = 2; m <= 8; ++m)
      caps.push_back({std::string(b.cap) + std::to_string(m), b.key, xterm_modifiers(m)});
  return caps;
}

std::vector<KeySequence> xterm_key_sequences() {
  struct Seq {
    const char* body;
    NamedKey key;
  };
  const Seq seqs[] = {{"A", NamedKey::Up},    {"B", NamedKey::Down},  {"C", NamedKey::Right},
                      {"D", NamedKey::Left},  {"H", NamedKey::Home},  {"F", NamedKey::End},
                      {"5~", NamedKey::PgUp}, {"6~", NamedKey::PgDn}, {"2~", NamedKey::Ins},
                      {"3~", NamedKey::Del}};
  std::vector<KeySequence> out;
  for (const Seq& q : seqs) {
    const std::string body = q.body;
    // The modifier goes before the final character. A body ending in ~ keeps its own number, so 5~
    // with 5 becomes ESC [5;5~, while a letter needs a 1 as filler, so A with 2 becomes ESC [1;2A.
    const bool tilde = body.back() == '~';
    for (int m = 2; m <= 8; ++m) {
      std::string bytes =
          tilde ? "\033[" + body.substr(0, body.size() - 1) + ";" + std::to_string(m) + "~"
                : "\033[1;" + std::to_string(m) + body;
      out.push_back({bytes, q.key, xterm_modifiers(m)});
    }
  }
  // Plain Home and End are spelled in several ways, so each spelling gets an entry without
  // modifiers.
  out.push_back({"\033[H", NamedKey::Home, 0});
  out.push_back({"\033[F", NamedKey::End, 0});
  out.push_back({"\033OH", NamedKey::Home, 0});
  out.push_back({"\033OF", NamedKey::End, 0});
  out.push_back({"\033[1~", NamedKey::Home, 0});
  out.push_back({"\033[4~", NamedKey::End, 0});
  return out;
}

// Reads one input after ESC, and a second only when the first is '['. Whatever is read must be
// accounted for here, because the reader offers no way to put it back.
void decode_escape(const ReadInput& read, std::vector<Decoded>& out) {
  // ncurses has waited ESCDELAY for a sequence; a character already here
  // is the terminal's way of saying Alt.
  const Input next = read(kFollowWaitMs);
  if (is_char(next, '[')) {
    const Input third = read(kFollowWaitMs);
    if (is_char(third, '<')) return decode_report(read, sgr_report_parser(), out);
    if (is_char(third, 'M')) return decode_report(read, x10_report_parser(), out);
    // Not a mouse report, so the bracket was Alt+[ and the input read after it stands for itself.
    // If nothing followed, Alt+[ is the only event.
    append_char('[', kAlt, out);
    if (third.kind == Input::Kind::Char) append_char(static_cast<char32_t>(third.value), 0, out);
    if (third.kind == Input::Kind::Code) append_code(third.value, out);
    return;
  }
  // Control characters and 127 do not take Alt: ESC followed by 13 gives Esc and then Enter, two
  // separate keys.
  if (next.kind == Input::Kind::Char && next.value >= 32 && next.value != 127) {
    append_char(static_cast<char32_t>(next.value), kAlt, out);
    return;
  }
  append_char(27, 0, out);
  // What came after Esc is an event of its own, whatever its kind.
  if (next.kind == Input::Kind::Char) append_char(static_cast<char32_t>(next.value), 0, out);
  if (next.kind == Input::Kind::Code) append_code(next.value, out);
}

}  // namespace plat::detail
