/*
 * Reads FASTA: a '>' line opens a new sequence, and the data lines after it are appended to that
 * one until the next '>'.
 */
#include "tools/invert/alignment.h"

namespace invert {

Alignment read_fasta(const Lines& lines) {
  Alignment a;
  for (const TextLine& l : lines) {
    const std::string& s = l.text;
    size_t at = s.find_first_not_of(" \t");
    if (at == std::string::npos) continue;
    if (s[at] == '>') {
      size_t b = s.find_first_not_of(" \t", at + 1);
      if (b == std::string::npos) throw BadInput(l.number, "a '>' line without a name");
      // The name ends at the first blank: "> seq1 some text" gives "seq1", and the description is
      // dropped.
      size_t e = s.find_first_of(" \t", b);
      a.seqs.push_back(
          {s.substr(b, e == std::string::npos ? std::string::npos : e - b), "", l.number});
    } else if (s[at] == ';') {
      continue;  // old-style comment line
    } else {
      if (a.seqs.empty()) throw BadInput(l.number, "sequence data before the first '>' line");
      append_sites(a.seqs.back().sites, s, l.number);
    }
  }
  return a;
}

}  // namespace invert
