/*
 * Reads a PHYLIP alignment whose layout is not known beforehand, by parsing the same lines up to
 * four times. read_phylip takes the counts from the header, then attempt runs parse_sequential or
 * parse_interleaved with strict or free names and turns a thrown BadInput into a stored line and
 * message. Both parsers walk the lines with one index, start a sequence with begin_sequence and
 * extend it with continue_sequence. The declared counts decide where a sequence and the alignment
 * end, so read_phylip refuses zero counts before any parsing.
 */
#include <cctype>
#include <cstdlib>

#include "tools/invert/alignment.h"

namespace invert {
namespace {

constexpr size_t kStrictName = 10;

struct Layout {
  bool strict;       // names are the first ten characters
  bool interleaved;  // later blocks continue every sequence in turn
};

struct Attempt {
  bool ok = false;
  Alignment a;
  // Sequential parsing raises this after each sequence, interleaved parsing only once every block
  // is filled. An interleaved failure therefore counts 0 unless the only trouble is text after the
  // last sequence.
  size_t complete = 0;  // sequences read in full before a failure
  int32_t line = 0;
  std::string why;
};

struct Header {
  size_t n = 0;
  size_t sites = 0;
  int32_t line = 0;
  size_t next = 0;  // index of the first line after the header
};

// Takes the first line that is not blank as the header. strtoull gives 0 where no number stands,
// so a missing count reaches read_phylip as 0 and is refused there; without any such line all
// fields stay 0.
Header read_header(const Lines& lines) {
  Header h;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& s = lines[i].text;
    if (s.find_first_not_of(" \t") == std::string::npos) continue;
    const char* p = s.c_str();
    char* end = nullptr;
    unsigned long long n = std::strtoull(p, &end, 10);
    unsigned long long sites = std::strtoull(end, &end, 10);
    h.n = static_cast<size_t>(n);
    h.sites = static_cast<size_t>(sites);
    h.line = lines[i].number;
    h.next = i + 1;
    return h;
  }
  return h;
}

bool blank(const std::string& s) {
  return s.find_first_not_of(" \t") == std::string::npos;
}

// Splits a line that begins a sequence into its name and the rest.
void split_name(const TextLine& l, bool strict, std::string& name, std::string& rest) {
  const std::string& s = l.text;
  if (strict) {
    std::string head = s.substr(0, kStrictName);
    size_t b = head.find_first_not_of(" \t");
    size_t e = head.find_last_not_of(" \t");
    // Blanks are trimmed at the ends only, so a strict name may hold inner ones: "Homo sapieACGT"
    // gives "Homo sapie" and "ACGT".
    name = b == std::string::npos ? "" : head.substr(b, e - b + 1);
    rest = s.size() > kStrictName ? s.substr(kStrictName) : "";
  } else {
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_first_of(" \t", b);
    name = s.substr(b, e == std::string::npos ? std::string::npos : e - b);
    rest = e == std::string::npos ? "" : s.substr(e);
  }
  if (name.empty()) throw BadInput(l.number, "a sequence line without a name");
}

std::string count_text(size_t have, size_t want) {
  return std::to_string(have) + " of the " + std::to_string(want) + " sites";
}

// Adds one more line of sites to seq; a line that is no sequence data or
// runs past the declared length means seq was short.
void continue_sequence(Sequence& seq, const TextLine& l, const Header& h) {
  // The line goes into more first, so a refused line leaves seq and its site count as they were.
  std::string more;
  try {
    append_sites(more, l.text, l.number);
  } catch (const BadInput& e) {
    throw BadInput(seq.line, "sequence \"" + seq.name + "\" has only " +
                                 count_text(seq.sites.size(), h.sites) + " declared on line " +
                                 std::to_string(h.line) + " (line " + std::to_string(l.number) +
                                 " does not continue it: " + e.what() + ")");
  }
  // With 100 sites declared and 90 read, a line of 20 would make 110. The error is placed at the
  // line where the sequence began, not at this one.
  if (seq.sites.size() + more.size() > h.sites)
    throw BadInput(seq.line, "sequence \"" + seq.name + "\" has only " +
                                 count_text(seq.sites.size(), h.sites) + " declared on line " +
                                 std::to_string(h.line) + " (line " + std::to_string(l.number) +
                                 " does not continue it: it would make " +
                                 std::to_string(seq.sites.size() + more.size()) + ")");
  seq.sites += more;
}

void begin_sequence(Alignment& a, const TextLine& l, const Header& h, bool strict) {
  Sequence seq;
  std::string rest;
  split_name(l, strict, seq.name, rest);
  seq.line = l.number;
  append_sites(seq.sites, rest, l.number);
  // Too many sites on the first line cannot be mended later; too few are fine here, as the parsers
  // read on.
  if (seq.sites.size() > h.sites)
    throw BadInput(l.number, "sequence \"" + seq.name + "\" runs past the " +
                                 std::to_string(h.sites) + " sites declared on line " +
                                 std::to_string(h.line));
  a.seqs.push_back(seq);
}

size_t skip_blank(const Lines& lines, size_t i) {
  while (i < lines.size() && blank(lines[i].text)) ++i;
  return i;
}

int32_t last_number(const Lines& lines) {
  return lines.empty() ? 0 : lines.back().number;
}

[[noreturn]] void ends_before_all(const Lines& lines, const Header& h, size_t k) {
  throw BadInput(last_number(lines), "the file ends after " + std::to_string(k) + " of the " +
                                         std::to_string(h.n) + " sequences declared on line " +
                                         std::to_string(h.line));
}

void parse_sequential(const Lines& lines, const Header& h, bool strict, Attempt& t) {
  size_t i = h.next;
  for (size_t k = 0; k < h.n; ++k) {
    i = skip_blank(lines, i);
    if (i == lines.size()) ends_before_all(lines, h, k);
    begin_sequence(t.a, lines[i++], h, strict);
    // The reference is taken anew for each sequence, because the push_back in begin_sequence may
    // move the earlier ones.
    Sequence& seq = t.a.seqs.back();
    while (seq.sites.size() < h.sites) {
      i = skip_blank(lines, i);
      if (i == lines.size())
        throw BadInput(seq.line, "sequence \"" + seq.name + "\" has only " +
                                     count_text(seq.sites.size(), h.sites) + " declared on line " +
                                     std::to_string(h.line) + " when the file ends");
      continue_sequence(seq, lines[i++], h);
    }
    t.complete = k + 1;
  }
  i = skip_blank(lines, i);
  // Text left over means that the counts or the guessed layout do not fit, so the attempt fails
  // instead of dropping it.
  if (i < lines.size())
    throw BadInput(lines[i].number, "more text after the " + std::to_string(h.n) +
                                        " sequences declared on line " + std::to_string(h.line));
}

// Some writers repeat the names in every block.
TextLine without_own_name(const TextLine& l, const std::string& name) {
  // The line must not be blank, which the caller ensures with skip_blank; otherwise b would be no
  // position in it.
  size_t b = l.text.find_first_not_of(" \t");
  if (l.text.compare(b, name.size(), name) != 0) return l;
  size_t after = b + name.size();
  // A blank must follow the name: with the name "A" the line "ACGT" is kept whole, while "A CGT"
  // loses its "A".
  if (after >= l.text.size() || (l.text[after] != ' ' && l.text[after] != '\t')) return l;
  return {l.text.substr(after), l.number};
}

void parse_interleaved(const Lines& lines, const Header& h, bool strict, Attempt& t) {
  size_t i = h.next;
  for (size_t k = 0; k < h.n; ++k) {
    i = skip_blank(lines, i);
    if (i == lines.size()) ends_before_all(lines, h, k);
    begin_sequence(t.a, lines[i++], h, strict);
  }
  auto short_one = [&]() -> Sequence* {
    for (Sequence& s : t.a.seqs)
      if (s.sites.size() < h.sites) return &s;
    return nullptr;
  };
  while (Sequence* shorter = short_one()) {
    // Each round reads one line for every sequence, in the order of the first block. A sequence
    // that is already full still takes a line, and any site on it is then one too many.
    for (Sequence& seq : t.a.seqs) {
      i = skip_blank(lines, i);
      if (i == lines.size())
        throw BadInput(shorter->line, "sequence \"" + shorter->name + "\" has only " +
                                          count_text(shorter->sites.size(), h.sites) +
                                          " declared on line " + std::to_string(h.line) +
                                          " when the file ends");
      continue_sequence(seq, without_own_name(lines[i++], seq.name), h);
    }
  }
  t.complete = h.n;
  i = skip_blank(lines, i);
  if (i < lines.size())
    throw BadInput(lines[i].number, "more text after the " + std::to_string(h.n) +
                                        " sequences declared on line " + std::to_string(h.line));
}

Attempt attempt(const Lines& lines, const Header& h, Layout lay) {
  Attempt t;
  try {
    if (lay.interleaved)
      parse_interleaved(lines, h, lay.strict, t);
    else
      parse_sequential(lines, h, lay.strict, t);
    t.ok = true;
  } catch (const BadInput& e) {
    t.line = e.line;
    t.why = e.what();
  }
  return t;
}

}  // namespace

// The layout is not declared in the file, so each is tried; a wrong guess
// fails on the counts of the header almost at once. When all fail, the
// attempt that got furthest gives the message.
Alignment read_phylip(const Lines& lines) {
  Header h = read_header(lines);
  if (h.n == 0) throw BadInput(h.line, "no sequences declared");
  if (h.n < kMinSequences)
    throw BadInput(
        h.line, "only " + std::to_string(h.n) + " sequences declared; a tree needs at least four");
  if (h.sites == 0) throw BadInput(h.line, "no sites declared");
  // Free names come before strict ones and the first success wins, so a file that fits several
  // layouts is read by the earliest here.
  const Layout layouts[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  Attempt best;
  bool have = false;
  for (Layout lay : layouts) {
    Attempt t = attempt(lines, h, lay);
    if (t.ok) return t.a;
    // A tie on both counts keeps the earlier layout; have lets the first failure in whatever its
    // numbers are.
    if (!have || t.complete > best.complete ||
        (t.complete == best.complete && t.line > best.line)) {
      best = t;
      have = true;
    }
  }
  throw BadInput(best.line, best.why);
}

}  // namespace invert
