// Any bytes as a distance-matrix file, in either layout.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "analysis/input/matrix_layouts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fen::ParsedMatrix m;
  const fen::MatrixProblem p = fen::parse_matrix(text, m);
  if (p.kind != fen::MatrixRead::Read) {
    // Nothing is filled in unless the whole matrix was read.
    if (!m.names.empty() || !m.lower.empty()) std::abort();
    return 0;
  }
  const size_t n = m.names.size();
  if (n < 2 || m.lower.size() != n * (n - 1) / 2) std::abort();
  for (const std::string& name : m.names)
    if (name.size() > 79) std::abort();
  for (int i = 0; i < static_cast<int>(n); ++i)
    for (int j = 0; j < static_cast<int>(n); ++j)
      if (!std::isfinite(fen::parsed_distance(m, i, j))) std::abort();
  return 0;
}
