// Any bytes as the Newick twin of a five-OTU report: support comes out
// for interior branches only, as percentages, or not at all.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "praxol/report_reader.h"
#include "praxol/twin_support.h"

namespace {

// Parsed once and kept for the whole run. Five names need 2 * 5 - 3 = 7 branches, and only the two
// whose child is 6 or 7 are interior.
const praxol::Report& five() {
  static const praxol::Report r = praxol::parse_report(
      "5 sequences \r\n1 A\r\n2 B\r\n3 C\r\n4 D d\r\n5 E\r\n"
      "  1 and   6  0.100000 \xF1 0.020000    99.96%\r\n"
      "  2 and   7  0.050000 \xF1 0.030000    90.30%\r\n"
      "  3 and   8  0.200000 \xF1 0.040000    99.96%\r\n"
      "  4 and   6  0.300000 \xF1 0.050000    99.96%\r\n"
      "  5 and   7  0.010000 \xF1 0.020000    38.30%\r\n"
      "  6 and   8  0.150000 \xF1 0.100000    86.64%\r\n"
      "  7 and   8  0.100000 \xF1 0.020000    99.96%\r\n");
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const praxol::Report& r = five();
  if (r.error != 0) std::abort();
  const std::vector<double> s =
      praxol::support_from_twin(r, std::string_view(reinterpret_cast<const char*>(data), size));
  if (s.empty()) return 0;
  if (s.size() != r.branches.size() || !praxol::has_support(s)) std::abort();
  for (std::size_t k = 0; k < s.size(); ++k) {
    // -1 marks a branch without support.
    if (s[k] == -1.0) continue;
    // A child numbered up to n is a leaf, so with n = 5 only 6 and 7 may carry a value. The range
    // test is negated so that NaN fails it too.
    if (r.branches[k].child <= r.n || !(s[k] >= 0.0 && s[k] <= 100.0)) std::abort();
  }
  return 0;
}
