/*
 * Reads a Clustal alignment by cutting each row into words: a name, one or more pieces of sequence
 * and perhaps a running count. InterleavedRows finds the sequence that a name continues, so the
 * blocks join up without being tracked here.
 */
#include <cctype>

#include "tools/invert/interleaved_rows.h"

namespace invert {
namespace {

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (true) {
    i = s.find_first_not_of(" \t", i);
    if (i == std::string::npos) break;
    size_t e = s.find_first_of(" \t", i);
    out.push_back(s.substr(i, e == std::string::npos ? std::string::npos : e - i));
    if (e == std::string::npos) break;
    i = e;
  }
  return out;
}

}  // namespace

Alignment read_clustal(const Lines& lines) {
  InterleavedRows rows;
  bool header = true;
  for (const TextLine& l : lines) {
    const std::string& s = l.text;
    if (s.find_first_not_of(" \t") == std::string::npos) continue;
    if (header) {  // the CLUSTAL line
      header = false;
      continue;
    }
    // Lines that begin with a blank carry the conservation marks.
    if (s[0] == ' ' || s[0] == '\t') continue;
    // "seq1 ACGT 60" gives three words and loses the 60. With only two words the last one stays,
    // even if it is all digits, because it stands where the sequence must be.
    std::vector<std::string> w = words(s);
    // A trailing count of the residues so far is optional.
    if (w.size() >= 3 && all_digits(w.back())) w.pop_back();
    if (w.size() < 2) throw BadInput(l.number, "a line with a name but no sequence");
    Sequence& seq = rows.row(w[0], l.number);
    // Blanks inside a row have split its sequence into several words, which are joined again here
    // in order.
    for (size_t k = 1; k < w.size(); ++k) append_sites(seq.sites, w[k], l.number);
  }
  return rows.a;
}

}  // namespace invert
