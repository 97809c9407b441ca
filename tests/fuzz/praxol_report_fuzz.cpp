// Any bytes as a tree report opened in the saved-trees viewer.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "praxol/report_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const praxol::Report r =
      praxol::parse_report(std::string_view(reinterpret_cast<const char*>(data), size));
  if (r.error < 0 || r.error > 6) std::abort();
  (void)praxol::report_error_text(r.error);
  if (r.error != 0) return 0;
  // A report read is a whole tree: n names and 2n - 3 branches between its nodes.
  if (r.n < 1 || r.names.size() != static_cast<size_t>(r.n)) std::abort();
  if (r.branches.size() != static_cast<size_t>(2 * r.n - 3)) std::abort();
  for (const praxol::ReportBranch& b : r.branches)
    if (b.child < 1 || b.parent < 1 || b.child > 2 * r.n - 2 || b.parent > 2 * r.n - 2)
      std::abort();
  (void)praxol::report_untested(r);
  return 0;
}
