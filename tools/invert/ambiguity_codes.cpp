/*
 * Overwrites the IUPAC ambiguity letters of a nucleotide alignment with N, in place, and counts
 * them. The same letters also occur in protein data, so nothing is touched unless is_nucleotide
 * accepts the alignment as a whole.
 */
#include <cctype>

#include "tools/invert/alignment.h"

namespace invert {

namespace {

bool is_code(char c) {
  switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'R':
    case 'Y':
    case 'K':
    case 'M':
    case 'S':
    case 'W':
    case 'B':
    case 'D':
    case 'H':
    case 'V':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool is_nucleotide(const Alignment& a) {
  size_t letters = 0, bases = 0;
  for (const Sequence& s : a.seqs)
    for (char c : s.sites) {
      const int u = std::toupper(static_cast<unsigned char>(c));
      // Gaps, other symbols and N tell nothing about the kind of data, so they stay out of both
      // counts.
      if (!std::isalpha(static_cast<unsigned char>(c)) || u == 'N') continue;
      ++letters;
      if (u == 'A' || u == 'C' || u == 'G' || u == 'T' || u == 'U') ++bases;
    }
  // At least nine tenths in whole numbers: 9 bases of 10 letters pass (90 >= 90), 8 of 9 do not
  // (80 < 81). Without any letters the answer is no.
  return letters > 0 && bases * 10 >= letters * 9;
}

size_t replace_ambiguity_codes(Alignment& a) {
  if (!is_nucleotide(a)) return 0;
  size_t replaced = 0;
  for (Sequence& s : a.seqs)
    for (char& c : s.sites)
      if (is_code(c)) {
        c = std::islower(static_cast<unsigned char>(c)) ? 'n' : 'N';
        ++replaced;
      }
  return replaced;
}

}  // namespace invert
