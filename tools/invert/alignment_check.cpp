/*
 * Cuts the input text into numbered lines, filters the characters of the sequences and decides
 * whether a finished alignment can be converted. Problems are thrown as BadInput with a line
 * number, so the numbers given out while splitting must match the input. The final check also
 * edits the names, and its later tests rely on the earlier ones.
 */
#include <cctype>
#include <cstdio>
#include <unordered_map>

#include "tools/invert/alignment.h"

namespace invert {

// Blank lines are kept so that the numbers stay true: "a\r\n\nb" gives "a" as 1, "" as 2 and "b"
// as 3. A last line without LF counts too, while a final LF adds no empty line.
Lines split_lines(const std::string& text) {
  Lines out;
  size_t pos = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  int32_t number = 1;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back({line, number++});
    pos = end + 1;
  }
  // DOS editors end a file with ^Z.
  if (!out.empty() && out.back().text == "\x1A") out.pop_back();
  return out;
}

// The test for u < 128 keeps the locale from letting accented letters through, and the unsigned
// value is what isalpha requires.
bool is_site_char(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u < 128 && std::isalpha(u)) || c == '-' || c == '?' || c == '*' || c == '.';
}

// A blank and DEL are shown in hex as well, since neither would be visible between quotes.
std::string shown_char(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  char buf[16];
  if (u > 32 && u < 127)
    std::snprintf(buf, sizeof buf, "'%c'", c);
  else
    std::snprintf(buf, sizeof buf, "0x%02X", u);
  return buf;
}

// The characters before a bad one have already been appended when this throws.
void append_sites(std::string& sites, std::string_view chunk, int32_t line) {
  for (char c : chunk) {
    if (c == ' ' || c == '\t') continue;
    if (!is_site_char(c))
      throw BadInput(line, "character " + shown_char(c) + " cannot be part of an alignment");
    sites.push_back(c);
  }
}

// Names are cleaned and cut before anything else, so the messages and the duplicate test see them
// as they will be written.
void check_alignment(Alignment& a, int32_t last_line, const std::string& file, std::ostream& warn) {
  if (a.seqs.empty()) throw BadInput(last_line, "no sequences found");
  for (Sequence& s : a.seqs) {
    // A control byte in a name would break the name's line in the site file.
    for (char& c : s.name)
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    if (s.name.size() > kMaxName) {
      warn << "invert: " << file << ":" << s.line << ": warning: name \"" << s.name << "\" cut to "
           << kMaxName << " characters\n";
      s.name.resize(kMaxName);
    }
  }
  if (a.seqs.size() < kMinSequences)
    throw BadInput(last_line, "only " + std::to_string(a.seqs.size()) +
                                  " sequences; a tree needs at least four");
  // Index kMaxCount is the first sequence beyond the limit, so the message points at its line.
  if (a.seqs.size() > kMaxCount)
    throw BadInput(a.seqs[kMaxCount].line, std::to_string(a.seqs.size()) +
                                               " sequences; the analysis takes at most " +
                                               std::to_string(kMaxCount));
  const Sequence& first = a.seqs.front();
  for (const Sequence& s : a.seqs) {
    if (s.sites.size() != first.sites.size())
      throw BadInput(s.line, "sequence \"" + s.name + "\" has " + std::to_string(s.sites.size()) +
                                 " sites, but \"" + first.name + "\" (line " +
                                 std::to_string(first.line) + ") has " +
                                 std::to_string(first.sites.size()));
  }
  // All lengths are equal by now, so testing the first sequence covers every other.
  if (first.sites.empty()) throw BadInput(first.line, "the sequences have no sites");
  if (first.sites.size() > kMaxCount)
    throw BadInput(first.line, std::to_string(first.sites.size()) +
                                   " sites; the analysis takes at most " +
                                   std::to_string(kMaxCount));
  // '.' copies the first sequence's character, so there it would be read as
  // a state of its own.
  size_t dot = first.sites.find('.');
  if (dot != std::string::npos)
    throw BadInput(first.line, "site " + std::to_string(dot + 1) + " of the first sequence \"" +
                                   first.name +
                                   "\" is '.', which stands for the first sequence's character");
  std::unordered_map<std::string, int32_t> seen;
  for (const Sequence& s : a.seqs) {
    // emplace leaves an existing entry alone, so it->second is still the line of the earlier
    // sequence. Two names that differ only after character 79 collide here.
    auto [it, fresh] = seen.emplace(s.name, s.line);
    if (!fresh)
      throw BadInput(s.line, "two sequences are named \"" + s.name + "\" (the other on line " +
                                 std::to_string(it->second) + ")");
  }
}

}  // namespace invert
