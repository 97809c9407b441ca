/*
 * Turns the text of a key script into a list of input items and plays that list back as a queue.
 * parse_key_script first splits the text into tokens, then reads words, keys and quoted text from
 * them, moving its index past the arguments a word takes. KeyScript hands the items out in order:
 * take consumes the next input, while test only looks at the head and counts how often it was
 * asked. Both write the snaps they pass, and both reset that count whenever the head moves on,
 * since it belongs to the head item alone.
 */
#include "platform/key_script.h"

#include <cctype>
#include <cstdlib>

#include "platform/cp437_table.h"
#include "platform/scan_codes.h"

namespace plat {
namespace {

// One word of the script with the line it began on, for error messages. Quoted text keeps its
// opening quote in text but not the closing one, so !2:"yes" is stored as !2:"yes and the parser
// can still find where the mark ends.
struct Token {
  std::string text;
  bool quoted = false;
  int line = 1;
};

// Splits into blank-separated tokens; "..." may hold blanks, \" and \\.
bool tokenize(const std::string& s, std::vector<Token>& out, std::string& error) {
  int line = 1;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    // Tested before the general blank check, which would also accept a newline but leave the line
    // count behind.
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // A comment starts only where a token could start; inside a token # is an ordinary character.
    // The skip stops at the newline so that the branch above counts it.
    if (c == '#') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    Token t;
    t.line = line;
    // A quoted text may follow a mark: !"yes" or !2:"yes".
    while (i < s.size() && s[i] != '"' && !std::isspace(static_cast<unsigned char>(s[i])))
      t.text += s[i++];
    // A quote opens a text only at the start of a token or after a mark. Elsewhere it is a plain
    // character, so shift+" names the quote key with Shift.
    if (i < s.size() && s[i] == '"' && (t.text.empty() || t.text[0] == '!')) {
      t.quoted = true;
      t.text += '"';
      ++i;
      bool closed = false;
      while (i < s.size()) {
        char q = s[i++];
        // A backslash before any other character stays in the text as it is.
        if (q == '\\' && i < s.size() && (s[i] == '"' || s[i] == '\\')) {
          t.text += s[i++];
        } else if (q == '"') {
          closed = true;
          break;
        } else {
          // Quoted text may run over several lines; they are counted here so that later tokens
          // report the right line.
          if (q == '\n') ++line;
          t.text += q;
        }
      }
      if (!closed) {
        error = "line " + std::to_string(t.line) + ": text without its closing quote";
        return false;
      }
    } else {
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) t.text += s[i++];
    }
    out.push_back(t);
  }
  return true;
}

// Decodes UTF-8 text into code-page-437 bytes; false on a character the code
// page lacks.
bool utf8_to_cp437(const std::string& s, std::string& out) {
  // Takes the payload of the lead byte, then six bits from each continuation byte. For é, C3 A9, u
  // starts as 3 and becomes 3 * 64 + 0x29 = 0xE9. Bytes are appended as they are found, so after a
  // failure out holds those before the bad character.
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t u;
    int extra;
    if (c < 0x80) {
      u = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      u = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      u = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      u = c & 0x07;
      extra = 3;
    } else {
      return false;
    }
    ++i;
    for (int k = 0; k < extra; ++k, ++i) {
      if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return false;
      u = (u << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    int b = unicode_to_cp437(u);
    if (b < 0) return false;
    out += static_cast<char>(b);
  }
  return true;
}

// Accepts one to six digits and no sign, so the value is never negative and cannot overflow an
// int. On failure v keeps its old value, which the caller relies on for its default of 1.
bool parse_int(const std::string& s, int& v) {
  if (s.empty() || s.size() > 6) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  v = std::atoi(s.c_str());
  return true;
}

// One key token, with its Shift+/Ctrl+/Alt+ prefixes.
bool parse_key(const std::string& tok, ScriptItem& item) {
  std::string rest = tok;
  uint8_t mods = 0;
  for (;;) {
    auto has_prefix = [&](const char* p) {
      size_t n = std::char_traits<char>::length(p);
      // Something must remain after the prefix: ctrl++ is Ctrl with the plus key, whereas ctrl+
      // alone is left whole and then refused as a key.
      if (rest.size() <= n) return false;
      for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(rest[i])) != p[i]) return false;
      return true;
    };
    if (has_prefix("shift+")) {
      mods |= kLeftShift;
      rest.erase(0, 6);
    } else if (has_prefix("ctrl+")) {
      mods |= kCtrl;
      rest.erase(0, 5);
    } else if (has_prefix("alt+")) {
      mods |= kAlt;
      rest.erase(0, 4);
    } else {
      break;
    }
  }
  NamedKey nk;
  item.kind = ItemKind::Key;
  item.flags = mods;
  // Names are tried before single characters. The item already has its kind and flags here, so a
  // caller must discard it when the result is false.
  if (named_key_from_name(rest, nk)) {
    item.key = named_key(nk, mods);
    return true;
  }
  std::string ch;
  if (!utf8_to_cp437(rest, ch) || ch.size() != 1) return false;
  uint8_t b = static_cast<uint8_t>(ch[0]);
  // Blanks and control codes cannot be given as bare characters; they need a key name or, for
  // blanks, quoted text.
  if (b <= 0x20 || b == 0x7F) return false;
  item.key = key_for_char(b, mods);
  return true;
}

}  // namespace

// Items are appended as they are read, so after a failure the list still holds those before the
// fault.
bool parse_key_script(const std::string& text, std::vector<ScriptItem>& items, std::string& error) {
  std::vector<Token> toks;
  if (!tokenize(text, toks, error)) return false;
  // Returns false, so an error can be recorded and returned in one statement.
  auto fail = [&](const Token& t, const std::string& why) {
    error = "line " + std::to_string(t.line) + ": " + why + " '" + t.text + "'";
    return false;
  };
  // Reads the two numbers after token i and leaves i on the second one; the loop's own ++i then
  // moves to the next word. Only upper bounds are checked because parse_int refuses a minus sign.
  auto cell_args = [&](size_t& i, int& col, int& row) {
    const Token& at = toks[i];
    if (i + 2 >= toks.size() || !parse_int(toks[i + 1].text, col) ||
        !parse_int(toks[i + 2].text, row) || col >= kCols || row >= kRows)
      return fail(at, "expected a column 0-79 and a row 0-24 after");
    i += 2;
    return true;
  };

  for (size_t i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    std::string word = t.text;
    bool ahead = false;
    int visible_at = 1;
    // A lone ! is the key itself, so the mark needs something after it. In !3:x the count is 3 and
    // the word x; in !x there is no count and visible_at stays 1.
    if (word.size() > 1 && word[0] == '!') {
      ahead = true;
      word.erase(0, 1);
      size_t colon = word.find(':');
      if (colon != std::string::npos && colon > 0 && colon + 1 < word.size() &&
          parse_int(word.substr(0, colon), visible_at)) {
        word.erase(0, colon + 1);
        if (visible_at < 1) return fail(t, "a typed-ahead count starts at 1:");
      }
    }
    // Checked before the command words, so "snap" in quotes types four characters instead of
    // taking a snapshot.
    const bool quoted = !word.empty() && word[0] == '"' && t.quoted;
    ScriptItem item;
    item.typed_ahead = ahead;
    item.visible_at = visible_at;

    if (quoted) {
      std::string bytes;
      if (!utf8_to_cp437(word.substr(1), bytes))
        return fail(t, "character outside code page 437 in");
      for (size_t k = 0; k < bytes.size(); ++k) {
        ScriptItem c;
        c.kind = ItemKind::Key;
        c.key = key_for_char(static_cast<uint8_t>(bytes[k]));
        // The whole text is typed ahead; it shows from the N-th test on.
        c.typed_ahead = ahead;
        // Only the first character waits for the N-th test; each later one shows at the first test
        // after it reaches the head.
        c.visible_at = k == 0 ? visible_at : 1;
        items.push_back(c);
      }
      continue;
    }
    if (word == "snap") {
      if (i + 1 >= toks.size()) return fail(t, "missing label after");
      item.kind = ItemKind::Snap;
      // The next token is the label whatever it says, even if it is also a command word.
      item.label = toks[++i].text;
      if (toks[i].quoted) item.label = item.label.substr(1);
      items.push_back(item);
      continue;
    }
    const bool mouse_word = word == "press" || word == "release" || word == "move" ||
                            word == "click" || word == "chord";
    // KeyScript::test reports a waiting key for any marked item that is not a snap, so a marked
    // mouse item would be announced as one.
    if (mouse_word && ahead) return fail(t, "only keys and snaps can be typed ahead:");
    if (word == "chord") {
      item.kind = ItemKind::Chord;
      items.push_back(item);
    } else if (word == "press") {
      if (i + 1 >= toks.size()) return fail(t, "expected L, R or M after");
      const std::string& b = toks[++i].text;
      item.button = b == "L" ? 1 : b == "R" ? 2 : b == "M" ? 4 : 0;
      if (!item.button) return fail(toks[i], "expected L, R or M, not");
      if (!cell_args(i, item.col, item.row)) return false;
      item.kind = ItemKind::Press;
      items.push_back(item);
    } else if (word == "release" || word == "move") {
      if (!cell_args(i, item.col, item.row)) return false;
      item.kind = word == "move" ? ItemKind::Move : ItemKind::Release;
      items.push_back(item);
    } else if (word == "click") {
      if (!cell_args(i, item.col, item.row)) return false;
      item.kind = ItemKind::Press;
      item.button = 1;
      // The same item is pushed twice, so press and release share one cell.
      items.push_back(item);
      item.kind = ItemKind::Release;
      item.button = 0;
      items.push_back(item);
    } else if (parse_key(word, item)) {
      items.push_back(item);
    } else {
      return fail(t, "unknown key");
    }
  }
  return true;
}

// Snaps are written here whether or not they are marked, since a wait lets everything before the
// next input happen. The item is copied to out, so it stays valid after the queue changes.
bool KeyScript::take(ScriptItem& out, const SnapWriter& snap) {
  while (head < items.size()) {
    const ScriptItem& item = items[head++];
    head_tests = 0;
    if (item.kind == ItemKind::Snap) {
      if (snap) snap(item.label);
      continue;
    }
    out = item;
    return true;
  }
  return false;
}

// With !3:x at the head, two tests give false and the third and all later ones give true until
// take removes it. An unmarked item hides everything behind it.
bool KeyScript::test(const SnapWriter& snap) {
  while (head < items.size()) {
    const ScriptItem& item = items[head];
    if (!item.typed_ahead) return false;
    // Capped: a search may test millions of times while a key waits.
    if (head_tests < item.visible_at) ++head_tests;
    if (head_tests < item.visible_at) return false;
    if (item.kind != ItemKind::Snap) return true;
    if (snap) snap(item.label);
    // The loop goes on after a snap, and this same call counts as the first test of the next item:
    // with !snap a !x, one test writes the snap and returns true.
    ++head;
    head_tests = 0;
  }
  return false;
}

}  // namespace plat
