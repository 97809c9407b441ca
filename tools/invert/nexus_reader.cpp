/*
 * Reads the first MATRIX of a DATA or CHARACTERS block into an Alignment. The lines are joined
 * into one text, comments are blanked out, and a Scanner hands out tokens with their line numbers.
 * DIMENSIONS and FORMAT fill a Declared and must come before MATRIX, which is read at once with
 * what is known by then. The matrix is not split into tokens: its raw text is cut into numbered
 * lines for read_interleaved or read_sequential, which differ in how they tell where a sequence
 * ends.
 */
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <unordered_map>

#include "tools/invert/alignment.h"

namespace invert {
namespace {

struct Token {
  std::string text;
  int32_t line = 0;
  size_t end = 0;  // offset just past the token
  // Tells a quoted ';' or '=', which is plain text, from the punctuation mark.
  bool quoted = false;
};

// What the file declares about its matrix. A count of -1 and a symbol of 0 mean "not declared", so
// a declared count of 0 remains distinct.
struct Declared {
  long long ntax = -1;
  long long nchar = -1;
  bool interleaved = false;
  char matchchar = 0;
  char gap = 0;
  char missing = 0;
};

bool same(const std::string& a, const char* b) {
  return strcasecmp(a.c_str(), b) == 0;
}

// Walks through the text once, from front to back. It keeps a reference, so the string must
// outlive the scanner.
class Scanner {
 public:
  explicit Scanner(const std::string& text) : s_(text) {}

  // Counts line ends onward from the last position asked for, so the whole text is counted only
  // once. Positions must therefore not go backwards: an earlier one would get the line of the
  // later one.
  int32_t line_at(size_t pos) {
    while (counted_ < pos && counted_ < s_.size()) {
      if (s_[counted_] == '\n') ++line_;
      ++counted_;
    }
    return line_;
  }

  // The next word, quoted text, ';' or '='; false at the end.
  bool next(Token& t) {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    if (pos_ >= s_.size()) return false;
    t = Token{};
    t.line = line_at(pos_);
    char c = s_[pos_];
    if (c == ';' || c == '=') {
      t.text = std::string(1, c);
      ++pos_;
    } else if (c == '\'' || c == '"') {
      t.quoted = true;
      ++pos_;
      while (pos_ < s_.size()) {
        if (s_[pos_] == c) {
          // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] == c) {
            t.text.push_back(c);
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        t.text.push_back(s_[pos_++]);
      }
    } else {
      while (pos_ < s_.size()) {
        char d = s_[pos_];
        if (std::isspace(static_cast<unsigned char>(d)) || d == ';' || d == '=' || d == '\'' ||
            d == '"')
          break;
        t.text.push_back(d);
        ++pos_;
      }
    }
    t.end = pos_;
    return true;
  }

  // The raw text up to the next ';' outside quotes, which is consumed.
  bool raw_to_semicolon(size_t& begin, size_t& end) {
    begin = pos_;
    bool quoted = false;
    for (size_t i = pos_; i < s_.size(); ++i) {
      // A doubled quote flips the state twice and so leaves it as it was. Without a ';' the result
      // is false and the position does not move.
      if (s_[i] == '\'') quoted = !quoted;
      if (s_[i] == ';' && !quoted) {
        end = i;
        pos_ = i + 1;
        return true;
      }
    }
    return false;
  }

  const std::string& text() const { return s_; }

 private:
  const std::string& s_;
  size_t pos_ = 0;
  size_t counted_ = 0;
  int32_t line_ = 1;
};

// Comments become blanks, line ends stay, so line numbers hold.
std::string without_comments(const std::string& text) {
  // The text keeps its length, and a comment inside a row leaves only blanks: "AC[10]GT" still
  // reads as the sites ACGT.
  std::string out = text;
  bool quoted = false;
  int depth = 0;
  int32_t line = 1, opened = 0;
  for (char& c : out) {
    if (c == '\n') {
      ++line;
      continue;
    }
    // Quotes count only outside comments, so an apostrophe in a comment does no harm, and a '['
    // within a quoted name opens none.
    if (depth == 0) {
      if (c == '\'') quoted = !quoted;
      if (c == '[' && !quoted) {
        depth = 1;
        opened = line;
        c = ' ';
      }
      continue;
    }
    // Comments nest: "[a [b] c]" ends at the last bracket. The line kept for the message is that
    // of the outermost '['.
    if (c == '[') ++depth;
    if (c == ']') --depth;
    c = ' ';
  }
  if (depth > 0) throw BadInput(opened, "a comment '[' that is never closed");
  return out;
}

char one_char(const Token& key, const Token& value) {
  if (value.text.size() != 1)
    throw BadInput(value.line, key.text + "=" + value.text + " is not a single character");
  return value.text[0];
}

long long count_value(const Token& key, const Token& value) {
  char* end = nullptr;
  long long v = std::strtoll(value.text.c_str(), &end, 10);
  // The whole text must be a number, so "12x" fails. Empty text needs its own test, because
  // strtoll stops at its end at once, just as after a good number.
  if (value.text.empty() || *end != '\0' || v < 0)
    throw BadInput(value.line, key.text + "=" + value.text + " is not a count");
  return v;
}

// Reads "KEY = VALUE" pairs of one command up to its ';'.
template <typename Fn>
void command_pairs(Scanner& sc, const Token& cmd, Fn on_pair) {
  // Reads one token ahead: after a key, t holds either '=' or already the next key. "INTERLEAVE
  // GAP=-;" calls on_pair first with INTERLEAVE and a null value, then with GAP and "-".
  Token t, v;
  bool have = sc.next(t);
  while (have && !(t.text == ";" && !t.quoted)) {
    Token key = t;
    have = sc.next(t);
    if (have && t.text == "=" && !t.quoted) {
      if (!sc.next(v)) break;
      on_pair(key, &v);
      have = sc.next(t);
    } else {
      on_pair(key, nullptr);
    }
  }
  if (!have) throw BadInput(cmd.line, "the " + cmd.text + " command has no ';'");
}

// Consumes everything up to and including the ';' of the command, so that the caller goes on at
// the next one.
void skip_command(Scanner& sc, const Token& cmd) {
  Token t;
  while (sc.next(t))
    if (t.text == ";" && !t.quoted) return;
  throw BadInput(cmd.line, "the " + cmd.text + " command has no ';'");
}

void read_dimensions(Scanner& sc, const Token& cmd, Declared& d) {
  command_pairs(sc, cmd, [&](const Token& key, const Token* v) {
    if (!v) return;
    if (same(key.text, "NTAX")) d.ntax = count_value(key, *v);
    if (same(key.text, "NCHAR")) d.nchar = count_value(key, *v);
  });
}

void read_format(Scanner& sc, const Token& cmd, Declared& d) {
  command_pairs(sc, cmd, [&](const Token& key, const Token* v) {
    if (same(key.text, "INTERLEAVE")) {
      // The bare word switches it on, as does YES; another value, such as NO, switches it off.
      d.interleaved = !v || same(v->text, "YES");
    } else if (same(key.text, "TRANSPOSE")) {
      throw BadInput(key.line, "a transposed MATRIX cannot be converted");
    } else if (same(key.text, "NOLABELS")) {
      // Both matrix readers find the sequences by the names in front of them, so neither could
      // read such a matrix.
      throw BadInput(key.line, "a MATRIX without taxon names cannot be converted");
    } else if (v && same(key.text, "DATATYPE")) {
      const char* ok[] = {"DNA", "RNA", "NUCLEOTIDE", "PROTEIN"};
      bool known = false;
      for (const char* k : ok) known = known || same(v->text, k);
      if (!known) throw BadInput(v->line, "DATATYPE=" + v->text + " is not sequence data");
    } else if (v && same(key.text, "MATCHCHAR")) {
      d.matchchar = one_char(key, *v);
    } else if (v && same(key.text, "GAP")) {
      d.gap = one_char(key, *v);
    } else if (v && same(key.text, "MISSING")) {
      d.missing = one_char(key, *v);
    }
  });
}

struct MatrixLine {
  std::string text;
  int32_t number;
};

// Takes a taxon name off the front of a matrix line; false on a blank line.
bool take_name(const MatrixLine& l, size_t& at, std::string& name) {
  // On success at stands just past the name, where the caller goes on with the sites of the same
  // line.
  const std::string& s = l.text;
  while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
  if (at >= s.size()) return false;
  name.clear();
  if (s[at] == '\'') {
    ++at;
    while (true) {
      if (at >= s.size()) throw BadInput(l.number, "a quoted name that is never closed");
      if (s[at] == '\'') {
        if (at + 1 < s.size() && s[at + 1] == '\'') {
          name.push_back('\'');
          at += 2;
          continue;
        }
        ++at;
        break;
      }
      name.push_back(s[at++]);
    }
  } else {
    while (at < s.size() && !std::isspace(static_cast<unsigned char>(s[at])))
      name.push_back(s[at++]);
  }
  if (name.empty()) throw BadInput(l.number, "an empty taxon name");
  return true;
}

// One site character from the line at `at`, translated to the site file's
// symbols; a set of states ({AG} or (AG)) counts as unknown. Returns false
// at the end of the line.
bool take_site(const MatrixLine& l, size_t& at, const Declared& d, char& out) {
  const std::string& s = l.text;
  while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
  if (at >= s.size()) return false;
  char c = s[at++];
  if (c == '{' || c == '(') {
    char close = c == '{' ? '}' : ')';
    size_t e = s.find(close, at);
    if (e == std::string::npos)
      throw BadInput(l.number, std::string("a state set '") + c + "' that is never closed");
    // The whole set fills one column: "A{CT}G" gives the three sites A, ? and G.
    at = e + 1;
    out = '?';
    return true;
  }
  // Declared symbols are tested before the plain '.', so with MISSING=. a dot becomes '?' and is
  // no error. The comparison heeds case.
  if (d.matchchar && c == d.matchchar)
    out = '.';
  else if (d.gap && c == d.gap)
    out = '-';
  else if (d.missing && c == d.missing)
    out = '?';
  else if (c == '.')
    throw BadInput(l.number, "character '.' but no MATCHCHAR is declared");
  else
    out = c;
  // The translated character is tested, but the message shows the one that stands in the file.
  if (!is_site_char(out))
    throw BadInput(l.number, "character " + shown_char(c) + " cannot be part of an alignment");
  return true;
}

std::vector<MatrixLine> matrix_lines(const std::string& text, size_t begin, size_t end,
                                     int32_t first) {
  std::vector<MatrixLine> out;
  int32_t number = first;
  size_t pos = begin;
  // Since end itself is included, there is at least one line even for an empty matrix; the
  // callers' use of front() and back() depends on that. The text "\nA AC\n" before the ';' gives
  // three lines: an empty one, "A AC" and another empty one.
  while (pos <= end) {
    size_t e = text.find('\n', pos);
    if (e == std::string::npos || e > end) e = end;
    out.push_back({text.substr(pos, e - pos), number++});
    pos = e + 1;
  }
  return out;
}

std::string short_of(const Sequence& s, long long nchar) {
  return "sequence \"" + s.name + "\" has only " + std::to_string(s.sites.size()) + " of the " +
         std::to_string(nchar) + " sites of NCHAR";
}

void read_sequential(const std::vector<MatrixLine>& rows, const Declared& d, Alignment& a) {
  // NCHAR is the only thing that ends a sequence here, so nothing can be read without it.
  if (d.nchar < 0) throw BadInput(rows.front().number, "no NCHAR in the DIMENSIONS command");
  Sequence* cur = nullptr;
  for (const MatrixLine& l : rows) {
    size_t at = 0;
    bool fresh_line = true;  // nothing taken from this line yet
    while (true) {
      // A name is expected only at the start and when the current sequence is full. With NCHAR=4
      // the lines "A AC", "GT" and "B ACGT" give A the sites ACGT, and then B is a name. One line
      // may also finish a sequence and begin the next.
      if (!cur || static_cast<long long>(cur->sites.size()) == d.nchar) {
        std::string name;
        if (!take_name(l, at, name)) break;
        a.seqs.push_back({name, "", l.number});
        cur = &a.seqs.back();
        fresh_line = false;
        continue;
      }
      char c;
      try {
        if (!take_site(l, at, d, c)) break;
      } catch (const BadInput& e) {
        // A short sequence runs into the next name.
        if (fresh_line && !cur->sites.empty())
          throw BadInput(cur->line, short_of(*cur, d.nchar) + " (line " + std::to_string(l.number) +
                                        " does not continue it: " + e.what() + ")");
        throw;
      }
      cur->sites.push_back(c);
      fresh_line = false;
    }
  }
  if (cur && static_cast<long long>(cur->sites.size()) < d.nchar)
    throw BadInput(cur->line, short_of(*cur, d.nchar) + " when the MATRIX ends");
}

void read_interleaved(const std::vector<MatrixLine>& rows, const Declared& d, Alignment& a) {
  std::unordered_map<std::string, size_t> index;
  for (const MatrixLine& l : rows) {
    size_t at = 0;
    std::string name;
    if (!take_name(l, at, name)) continue;
    auto it = index.find(name);
    // NTAX marks the end of the first block. With NTAX=2, a second row A before any other name is
    // a duplicate; once two names are known, it continues A and a new name is the error. Without
    // NTAX neither test applies, and a repeated name simply continues its sequence.
    if (it != index.end() && d.ntax >= 0 && static_cast<long long>(a.seqs.size()) < d.ntax)
      throw BadInput(l.number, "two sequences are named \"" + name + "\" (the other on line " +
                                   std::to_string(a.seqs[it->second].line) + ")");
    if (it == index.end()) {
      if (d.ntax >= 0 && static_cast<long long>(a.seqs.size()) >= d.ntax)
        throw BadInput(l.number, "taxon \"" + name + "\" is not among the NTAX=" +
                                     std::to_string(d.ntax) + " of the first block");
      it = index.emplace(name, a.seqs.size()).first;
      a.seqs.push_back({name, "", l.number});
    }
    // Taken after the push_back above, which may move the sequences in memory.
    Sequence& s = a.seqs[it->second];
    char c;
    while (take_site(l, at, d, c)) s.sites.push_back(c);
    if (d.nchar >= 0 && static_cast<long long>(s.sites.size()) > d.nchar)
      throw BadInput(l.number, "sequence \"" + name + "\" runs past the " +
                                   std::to_string(d.nchar) + " sites of NCHAR");
  }
  // Too many sites show at the row that adds them, but too few are certain only after the last
  // block.
  if (d.nchar >= 0)
    for (const Sequence& s : a.seqs)
      if (static_cast<long long>(s.sites.size()) != d.nchar)
        throw BadInput(s.line, short_of(s, d.nchar));
}

template <typename Reader>
Alignment read_rows(const std::vector<MatrixLine>& rows, const Declared& d, Reader reader) {
  // Each attempt starts from an empty alignment, so a reader that fails halfway leaves nothing
  // behind for the next one.
  Alignment a;
  reader(rows, d, a);
  return a;
}

// When there are as many lines as taxa, each line is most likely one whole
// sequence, and reading it so gives the clearest message for a short one;
// otherwise the sequences run over lines and only NCHAR ends them.
Alignment read_not_interleaved(const std::vector<MatrixLine>& rows, const Declared& d) {
  long long filled = 0;
  for (const MatrixLine& l : rows)
    if (l.text.find_first_not_of(" \t\r") != std::string::npos) ++filled;
  if (d.ntax < 0 || filled != d.ntax) return read_rows(rows, d, read_sequential);
  try {
    return read_rows(rows, d, read_interleaved);
  } catch (const BadInput& by_lines) {
    // Equal counts can mislead. With NTAX=2 and NCHAR=4, the lines "A AC" and "GT B ACGT" fail
    // line by line, as the name GT gets five sites, yet read in sequence they give A and B four
    // sites each. If both ways fail, the first error is the one reported.
    try {
      return read_rows(rows, d, read_sequential);
    } catch (const BadInput&) {
      throw by_lines;
    }
  }
}

}  // namespace

Alignment read_nexus(const Lines& lines) {
  std::string joined;
  for (const TextLine& l : lines) {
    joined += l.text;
    joined += '\n';
  }
  const std::string text = without_comments(joined);
  Scanner sc(text);
  Declared taxa;  // from a TAXA block
  Token t;
  while (sc.next(t)) {
    // Anything between blocks is passed over, including the #NEXUS word itself.
    if (!same(t.text, "BEGIN")) continue;
    Token block, semi;
    if (!sc.next(block) || !sc.next(semi)) break;
    bool data = same(block.text, "DATA") || same(block.text, "CHARACTERS");
    bool is_taxa = same(block.text, "TAXA");
    // Starts afresh for each block, whereas taxa lives on, so the NTAX of a TAXA block reaches a
    // later matrix.
    Declared d;
    Token cmd;
    while (sc.next(cmd)) {
      // The matching ENDBLOCK or END still has its ';' to come, which skip_command takes.
      if (same(cmd.text, "END") || same(cmd.text, "ENDBLOCK")) {
        skip_command(sc, cmd);
        break;
      }
      if (cmd.text == ";") continue;
      if ((data || is_taxa) && same(cmd.text, "DIMENSIONS")) {
        read_dimensions(sc, cmd, is_taxa ? taxa : d);
      } else if (data && same(cmd.text, "FORMAT")) {
        read_format(sc, cmd, d);
      } else if (data && same(cmd.text, "MATRIX")) {
        size_t begin = 0, end = 0;
        if (!sc.raw_to_semicolon(begin, end))
          throw BadInput(cmd.line, "the MATRIX has no ';' at its end");
        // The block's own NTAX goes before that of the TAXA block. It must be settled before the
        // rows are read, since the choice of reader and the duplicate test use it.
        if (d.ntax < 0) d.ntax = taxa.ntax;
        // The raw text starts right after the word MATRIX, on its line.
        std::vector<MatrixLine> rows = matrix_lines(text, begin, end, sc.line_at(begin));
        Alignment a =
            d.interleaved ? read_rows(rows, d, read_interleaved) : read_not_interleaved(rows, d);
        // Needed even after the readers' own checks, as they do not notice when taxa are lacking
        // at the end.
        if (d.ntax >= 0 && static_cast<long long>(a.seqs.size()) != d.ntax)
          throw BadInput(rows.back().number, "the MATRIX holds " + std::to_string(a.seqs.size()) +
                                                 " sequences, NTAX says " + std::to_string(d.ntax));
        return a;
      } else {
        skip_command(sc, cmd);
      }
    }
  }
  // Reached when the text ends without a matrix having been returned; the error is put on the last
  // line.
  throw BadInput(lines.empty() ? 0 : lines.back().number,
                 "no DATA or CHARACTERS block with a MATRIX");
}

}  // namespace invert
