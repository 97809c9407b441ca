#include "analysis/input/distance_estimation.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/out_of_memory.h"
#include "analysis/driver/screen_text.h"

namespace fen {

namespace {

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Purines 1, pyrimidines 2, anything else 0.
int base_class(char c) {
  switch (upper(c)) {
    case 'A':
    case 'G': return 1;
    case 'C':
    case 'T':
    case 'U': return 2;
    default: return 0;
  }
}

// OTU-major copy of the stored sites: a pair's two rows are read straight
// through instead of striding across every site row. Ambiguous characters
// become 0, states their upper-case letter, so equality is one compare.
std::vector<uint8_t> code_sites(int n, int32_t sites) {
  std::vector<uint8_t> code;
  try {
    code.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(sites));
  } catch (const std::bad_alloc&) {
    out_of_memory(1);
  }
  for (int32_t s = 0; s < sites; ++s) {
    const std::vector<char>& row = seq[static_cast<std::size_t>(s)];
    for (int i = 0; i < n; ++i) {
      char c = row[static_cast<std::size_t>(i)];
      code[static_cast<std::size_t>(i) * sites + s] = ambiguous(c) ? 0 : static_cast<uint8_t>(upper(c));
    }
  }
  return code;
}

struct PairCounts {
  int32_t skipped = 0;      // c: sites where either character is ambiguous
  int32_t differences = 0;  // m
  int32_t transitions = 0;
  int32_t transversions = 0;
};

PairCounts count_differences(const uint8_t* x, const uint8_t* y, int32_t sites) {
  PairCounts k;
  int32_t c = 0, m = 0;
  for (int32_t s = 0; s < sites; ++s) {
    int amb = (x[s] == 0) | (y[s] == 0);
    c += amb;
    m += (x[s] != y[s]) & !amb;
  }
  k.skipped = c;
  k.differences = m;
  return k;
}

PairCounts count_substitutions(const uint8_t* x, const uint8_t* y, int32_t sites, const uint8_t* cls) {
  PairCounts k;
  for (int32_t s = 0; s < sites; ++s) {
    uint8_t a = x[s], b = y[s];
    if (a == 0 || b == 0) {
      ++k.skipped;
    } else if (a != b) {
      if (cls[a] != 0 && cls[a] == cls[b])
        ++k.transitions;
      else
        ++k.transversions;
    }
  }
  return k;
}

// The corrected distance, or NaN when the correction is undefined.
double corrected(const PairCounts& k, double comparable) {
  const double undefined = std::nan("");
  if (DistanceType == 4) {
    // Counts kept in double precision, as the proportions are formed.
    double P = k.transitions / comparable, Q = k.transversions / comparable;
    if (2 * P + Q < 1 && 2 * Q < 1) return -0.5 * std::log((1 - 2 * P - Q) * std::sqrt(1 - 2 * Q));
    return undefined;
  }
  double p = static_cast<float>(k.differences / comparable);  // p is stored as a float first
  switch (DistanceType) {
    case 2:
    case 3: {
      double b = Const;
      return p / b < 1 ? -b * std::log(1 - p / b) : undefined;
    }
    case 5: {
      // p = 1 would raise zero to a negative power.
      double a = Gamma;
      if (p >= 1 || !(a > 0)) return undefined;
      return a * (std::pow(1 - p, -1 / a) - 1);
    }
    default: return p;
  }
}

}  // namespace

int ambiguous(char nk) {
  switch (upper(nk)) {
    case '-':
    case 'X':
    case '*':
    case '?': return 1;
    case 'N': return DataType == 2;
    default: return 0;
  }
}

int type(char nk1, char nk2) {
  if (ambiguous(nk1) || ambiguous(nk2)) return -1;
  if (upper(nk1) == upper(nk2)) return 0;
  int c1 = base_class(nk1);
  return c1 != 0 && c1 == base_class(nk2) ? 1 : 2;
}

int fill_distances() {
  const int n = number_of_OTU;
  const int32_t sites = number_of_polysites;
  const double L = seq_length;
  if (d.size() != static_cast<std::size_t>(n)) d = square_matrix(n);
  if (saturated.size() != static_cast<std::size_t>(n))
    saturated.assign(static_cast<std::size_t>(n), std::vector<uint8_t>(static_cast<std::size_t>(n)));
  for (int i = 0; i < n; ++i) {
    std::fill(d[i].begin(), d[i].end(), 0.0f);
    std::fill(saturated[i].begin(), saturated[i].end(), 0);
  }
  std::vector<uint8_t> code = code_sites(n, sites);
  uint8_t cls[256];
  for (int c = 0; c < 256; ++c) cls[c] = static_cast<uint8_t>(base_class(static_cast<char>(c)));

  int flagged = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t* x = code.data() + static_cast<std::size_t>(i) * sites;
    for (int j = i + 1; j < n; ++j) {
      const uint8_t* y = code.data() + static_cast<std::size_t>(j) * sites;
      PairCounts k = DistanceType == 4 ? count_substitutions(x, y, sites, cls) : count_differences(x, y, sites);
      double comparable = L - k.skipped;
      double v = comparable > 0 ? corrected(k, comparable) : std::nan("");
      // Saturated pairs, pairs with nothing to compare and values beyond
      // single precision all get 1.0 and are flagged: none has a finite variance.
      float dist = static_cast<float>(v);
      if (!std::isfinite(dist)) {
        dist = 1.0f;
        saturated[i][j] = saturated[j][i] = 1;
        ++flagged;
      }
      d[i][j] = d[j][i] = dist;
    }
  }
  return flagged;
}

int compute_distances() {
  int flagged = fill_distances();
  if (flagged > 0)
    bottom_note(" " + std::to_string(flagged) + (flagged == 1 ? " pair" : " pairs") +
                " saturated or without comparable sites: distance set to 1.0 ");
  else
    bottom_note("");
  return flagged;
}

}  // namespace fen
