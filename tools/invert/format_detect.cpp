/*
 * Tells the format of an alignment from its first line that is not blank; later lines are not
 * looked at. Formats with a fixed opening word are tried before PHYLIP, which is known only by two
 * numbers.
 */
#include <strings.h>

#include <cctype>

#include "tools/invert/alignment.h"

namespace invert {
namespace {

bool starts_with_nocase(const std::string& s, size_t at, const char* word) {
  size_t n = std::char_traits<char>::length(word);
  // The size is tested first so that the comparison stays inside the string. Only the prefix
  // counts, so "CLUSTALW" matches "CLUSTAL" too.
  return s.size() >= at + n && strncasecmp(s.c_str() + at, word, n) == 0;
}

// PHYLIP opens with the two counts.
bool two_counts(const std::string& s, size_t at) {
  size_t i = at;
  for (int k = 0; k < 2; ++k) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t digits = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == digits) return false;
  }
  // The second number must end at a blank or the line end: "5 120" and "5 120 I" pass, "5 120x"
  // does not. A lone "512" has already failed for want of a second number.
  return i == s.size() || s[i] == ' ' || s[i] == '\t';
}

}  // namespace

Format detect_format(const Lines& lines) {
  for (const TextLine& l : lines) {
    const std::string& s = l.text;
    size_t at = s.find_first_not_of(" \t");
    if (at == std::string::npos) continue;
    if (s[at] == '>') return Format::Fasta;
    if (starts_with_nocase(s, at, "#NEXUS")) return Format::Nexus;
    if (starts_with_nocase(s, at, "#MEGA")) return Format::Mega;
    if (starts_with_nocase(s, at, "CLUSTAL") || starts_with_nocase(s, at, "MUSCLE") ||
        starts_with_nocase(s, at, "PROBCONS"))
      return Format::Clustal;
    if (two_counts(s, at)) return Format::Phylip;
    return Format::Unknown;
  }
  return Format::Unknown;
}

const char* format_name(Format f) {
  switch (f) {
    case Format::Fasta:
      return "FASTA";
    case Format::Phylip:
      return "PHYLIP";
    case Format::Nexus:
      return "NEXUS";
    case Format::Clustal:
      return "Clustal";
    case Format::Mega:
      return "MEGA";
    case Format::Unknown:
      break;
  }
  return "unknown";
}

}  // namespace invert
