// Any bytes as an alignment in one of the converter's formats (chosen when
// the target is built), read, checked and written as a site file.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tools/invert/alignment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const invert::Lines lines = invert::split_lines(text);
    (void)invert::detect_format(lines);
    invert::Alignment a = invert::VX_INVERT_READER(lines);
    std::ostringstream warnings;
    invert::check_alignment(a, lines.empty() ? 0 : lines.back().number, "fuzz.txt", warnings);
    // What the checks promise the writer: a table of names and equal rows.
    if (a.seqs.size() < invert::kMinSequences || a.seqs.size() > invert::kMaxCount) std::abort();
    for (const invert::Sequence& s : a.seqs)
      if (s.sites.size() != a.seqs.front().sites.size() || s.sites.empty() ||
          s.name.size() > invert::kMaxName)
        std::abort();
    invert::replace_ambiguity_codes(a);
    const std::string out =
        invert::site_file_text(a, invert::site_file_title("fuzz.txt", a.seqs.size()));
    if (out.empty()) std::abort();
  } catch (const invert::BadInput&) {
  }
  return 0;
}
