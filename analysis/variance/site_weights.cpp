/*
 * Sums the variance of a linear combination of distances from the sites, doing work at a site only
 * for the OTUs that differ from its commonest state. Preparation turns the characters into small
 * state codes, lists the differing OTUs of each site and stores each pair's derivatives and mean;
 * it refuses data with an ambiguous character. A combination then scales these by its coefficients
 * and squares one sum per site, in blocks on several threads. One prepared set can be kept for
 * later callers until it is forgotten.
 */
#include "analysis/variance/site_weights.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <utility>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/correction_names.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/variance/pair_sites.h"
#include "analysis/variance/site_blocks.h"
#include "platform/thread_pool.h"

namespace fen {

namespace {

// Purines 1, pyrimidines 2, anything else 0: a transition stays in its class.
uint8_t base_class_of(char c) {
  const int b = base_index(c);
  if (b < 0) return 0;
  return b == 0 || b == 2 ? 1 : 2;
}

// Nested counts: purines are among the transitions, and these among the differences, so
// proportions gets the separate kinds by subtraction. Differences 30, transitions 20 and purines
// 12 over L 200 give 0.06, 0.04 and 0.05 for three kinds.
struct Counts {
  int32_t differences = 0, transitions = 0, purines = 0;
};

// Byte counters over blocks short enough not to wrap, so the compiler can
// count many sites per instruction.
constexpr int32_t kCountBlock = 240;

template <int kKinds>
Counts count_pair(const uint8_t* x, const uint8_t* y, const uint8_t* cx, const uint8_t* cy,
                  int32_t sites) {
  Counts k;
  for (int32_t from = 0; from < sites; from += kCountBlock) {
    const int32_t to = from + kCountBlock < sites ? from + kCountBlock : sites;
    // Each counter grows by at most 1 a site, so 240 sites stay within 255; the totals move to 32
    // bits after each block.
    uint8_t m = 0, t = 0, r = 0;
    for (int32_t s = from; s < to; ++s) {
      const uint8_t diff = x[s] != y[s];
      m = static_cast<uint8_t>(m + diff);
      if constexpr (kKinds >= 2) {
        // Two characters that are no bases share class 0, so the test for 0 keeps them from
        // counting as a transition.
        const uint8_t ts = static_cast<uint8_t>(diff & (cx[s] == cy[s]) & (cx[s] != 0));
        t = static_cast<uint8_t>(t + ts);
        if constexpr (kKinds == 3) r = static_cast<uint8_t>(r + (ts & (cx[s] == 1)));
      }
    }
    k.differences += m;
    k.transitions += t;
    k.purines += r;
  }
  return k;
}

Counts count_pair(int kinds, const uint8_t* x, const uint8_t* y, const uint8_t* cx,
                  const uint8_t* cy, int32_t sites) {
  if (kinds == 3) return count_pair<3>(x, y, cx, cy, sites);
  if (kinds == 2) return count_pair<2>(x, y, cx, cy, sites);
  return count_pair<1>(x, y, cx, cy, sites);
}

// The proportions of each kind, in the correction's order.
void proportions(int kinds, const Counts& k, double L, double* x) {
  if (kinds == 1) {
    x[0] = k.differences / L;
  } else if (kinds == 2) {
    x[0] = k.transitions / L;
    x[1] = (k.differences - k.transitions) / L;
  } else {
    x[0] = k.purines / L;
    x[1] = (k.transitions - k.purines) / L;
    x[2] = (k.differences - k.transitions) / L;
  }
}

// At most one set is kept. held_site_weights gives out the address of this object, so what an
// earlier pointer shows changes with the next hold or forget.
SiteWeights held;
bool holding = false;

// Lists, for each site, the OTUs not in its commonest state: those of site s run from
// minor[minor_from[s]] up to, not including, minor[minor_from[s + 1]]. States 0 0 1 0 2 give
// common 0 and OTUs 2 and 4.
void find_minorities(SiteWeights& sw) {
  const int n = sw.n;
  std::vector<int> count(static_cast<size_t>(sw.states));
  sw.common.assign(static_cast<size_t>(sw.sites), 0);
  sw.minor_from.assign(static_cast<size_t>(sw.sites) + 1, 0);
  sw.minor.clear();
  for (int32_t s = 0; s < sw.sites; ++s) {
    const uint8_t* col = sw.code.data() + static_cast<size_t>(s) * n;
    std::fill(count.begin(), count.end(), 0);
    for (int i = 0; i < n; ++i) ++count[col[i]];
    const auto common =
        static_cast<uint8_t>(std::max_element(count.begin(), count.end()) - count.begin());
    sw.common[s] = common;
    for (int i = 0; i < n; ++i)
      if (col[i] != common) sw.minor.push_back(static_cast<uint16_t>(i));
    sw.minor_from[static_cast<size_t>(s) + 1] = static_cast<uint32_t>(sw.minor.size());
  }
}

// y(s) of one site from the pair weights of each kind as full n x n rows
// (wk[k - 1]) and their row sums: the pairs of a differing OTU with the
// common state are its row sum less its row over the differing OTUs, so
// only pairs of two differing OTUs are visited, each once.
double site_sum(const SiteWeights& sw, int32_t s, const std::vector<const double*>& wk,
                const std::vector<const double*>& rows) {
  const int n = sw.n, K = sw.states;
  const uint8_t* col = sw.code.data() + static_cast<size_t>(s) * n;
  const uint16_t* m = sw.minor.data() + sw.minor_from[s];
  const int count = static_cast<int>(sw.minor_from[static_cast<size_t>(s) + 1] - sw.minor_from[s]);
  const uint8_t common = sw.common[s];
  double y = 0.0;
  if (sw.kinds == 1) {
    // One kind: a pair of the same state is taken off twice, one of two
    // states once (its own difference is added back).
    const double* w = wk[0];
    for (int p = 0; p < count; ++p) {
      const int i = m[p];
      const double* wi = w + static_cast<size_t>(i) * n;
      y += rows[0][i];
      // With states A A A G G the row sums of OTUs 3 and 4 both hold their own pair, which is no
      // difference; taking it off twice leaves the six A-G pairs.
      for (int q = p + 1; q < count; ++q) {
        const int j = m[q];
        y -= col[i] == col[j] ? 2.0 * wi[j] : wi[j];
      }
    }
    return y;
  }
  for (int p = 0; p < count; ++p) {
    const int i = m[p];
    const uint8_t* kinds = sw.kind.data() + static_cast<size_t>(col[i]) * K;
    // Never 0, since a listed OTU differs from the common state, so ki - 1 is a valid index.
    const int ki = kinds[common];
    y += rows[ki - 1][i];
    for (int q = p + 1; q < count; ++q) {
      const int j = m[q];
      const int kj = sw.kind[static_cast<size_t>(col[j]) * K + common];
      // Both row sums hold this pair, each under its OTU's difference from the common state, so
      // both are taken off and the pair goes back under its real kind. With two kinds, common A, G
      // at i and C at j, kinds 1 and 2 come off and kind 2 is added.
      y -= wk[ki - 1][static_cast<size_t>(i) * n + j] + wk[kj - 1][static_cast<size_t>(j) * n + i];
      const int kij = kinds[col[j]];
      if (kij != 0) y += wk[kij - 1][static_cast<size_t>(i) * n + j];
    }
  }
  return y;
}

}  // namespace

void hold_site_weights(SiteWeights&& sw) {
  held = std::move(sw);
  holding = true;
}

const SiteWeights* held_site_weights() {
  return holding ? &held : nullptr;
}

void forget_site_weights() {
  held = SiteWeights{};
  holding = false;
}

bool make_site_weights(SiteWeights& out) {
  const int n = number_of_OTU;
  const int32_t sites = number_of_polysites;
  out = SiteWeights{};
  if (n < 2 || !(seq_length > 0) || DistanceType < 1 || DistanceType > kLastCorrection)
    return false;
  // States by their upper-case character, in the order first met.
  int16_t state_of[256];
  for (int16_t& s : state_of) s = -1;
  std::vector<uint8_t> cls;
  out.code.resize(static_cast<size_t>(sites) * static_cast<size_t>(n));
  for (int32_t s = 0; s < sites; ++s) {
    const char* row = seq[static_cast<size_t>(s)].data();
    for (int i = 0; i < n; ++i) {
      // One ambiguous character ends it, since all pairs must share the same L. out is then partly
      // filled and not for use.
      if (ambiguous(row[i])) return false;
      const auto up = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(row[i])));
      if (state_of[up] < 0) {
        state_of[up] = static_cast<int16_t>(cls.size());
        cls.push_back(base_class_of(static_cast<char>(up)));
      }
      out.code[static_cast<size_t>(s) * n + i] = static_cast<uint8_t>(state_of[up]);
    }
  }
  const int kinds = proportions_used(DistanceType);
  const int K = cls.empty() ? 1 : static_cast<int>(cls.size());
  out.n = n;
  out.sites = sites;
  out.L = static_cast<double>(seq_length);
  out.states = K;
  out.kinds = kinds;
  out.kind.assign(static_cast<size_t>(K) * K, 0);
  for (int x = 0; x < K && !cls.empty(); ++x)
    for (int y = 0; y < K; ++y) {
      if (x == y) continue;
      const bool ts = cls[x] != 0 && cls[x] == cls[y];
      uint8_t k = 1;
      if (kinds == 2) k = ts ? 1 : 2;
      if (kinds == 3) k = ts ? (cls[x] == 1 ? 1 : 2) : 3;
      out.kind[static_cast<size_t>(x) * K + y] = k;
    }

  find_minorities(out);

  // OTU-major copies for counting each pair straight through.
  const size_t cells = static_cast<size_t>(sites) * n;
  std::vector<uint8_t> code_t(cells), cls_t(cells);
  for (int32_t s = 0; s < sites; ++s)
    for (int i = 0; i < n; ++i) {
      const uint8_t c = out.code[static_cast<size_t>(s) * n + i];
      code_t[static_cast<size_t>(i) * sites + s] = c;
      cls_t[static_cast<size_t>(i) * sites + s] = cls.empty() ? 0 : cls[c];
    }
  const size_t pairs = static_cast<size_t>(n) * (n - 1) / 2;
  // Four places for each pair: place 0 stays 0 and places 1 to 3 hold the derivative for that
  // kind.
  out.w.assign(pairs * 4, 0.0);
  out.mean.assign(pairs, 0.0);
  out.defined.assign(pairs, 0);
  const Tn93Constants g = kinds == 3 ? data_tn93_constants() : Tn93Constants{};
  const double L = out.L;
  plat::parallel_for(n, 1, [&](int lo, int hi, int) {
    for (int i = lo; i < hi; ++i) {
      // Number of pair (i, i + 1), so a thread can start at any row and write only its own pairs:
      // for n 5 and i 2 it is 10 - 3 = 7, after the 4 + 3 pairs of rows 0 and 1.
      size_t a = static_cast<size_t>(i) * n - static_cast<size_t>(i) * (i + 1) / 2;
      const uint8_t* xi = code_t.data() + static_cast<size_t>(i) * sites;
      const uint8_t* ci = cls_t.data() + static_cast<size_t>(i) * sites;
      for (int j = i + 1; j < n; ++j, ++a) {
        const Counts k = count_pair(kinds, xi, code_t.data() + static_cast<size_t>(j) * sites, ci,
                                    cls_t.data() + static_cast<size_t>(j) * sites, sites);
        double x[3] = {0.0, 0.0, 0.0};
        proportions(kinds, k, L, x);
        const Corrected own = correct(DistanceType, x, Const, Gamma, g);
        // An undefined pair keeps weight 0 and defined 0; pair_weightless reports it later.
        if (!own.defined) continue;
        out.defined[a] = 1;
        double m = 0.0;
        for (int t = 0; t < kinds; ++t) {
          out.w[a * 4 + 1 + t] = own.grad[t];
          m += own.grad[t] * x[t];
        }
        out.mean[a] = m;
      }
    }
  });
  return true;
}

bool pair_weightless(const SiteWeights& sw, int a, int i, int j) {
  return !sw.defined[static_cast<size_t>(a)] || pair_without_variance(i, j);
}

int combination_site_variance(const SiteWeights& sw, const std::vector<float>& c, double& var,
                              bool& unknown, const SiteTick& tick) {
  const int n = sw.n;
  const size_t pairs = static_cast<size_t>(n) * (n - 1) / 2;
  var = 0.0;
  unknown = false;
  std::vector<double> cw(pairs * 4, 0.0);
  double mean = 0.0;
  size_t a = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j, ++a) {
      const double ca = c[a];
      if (ca == 0.0) continue;
      if (pair_weightless(sw, static_cast<int>(a), i, j)) {
        unknown = true;
        continue;
      }
      for (int k = 1; k < 4; ++k) cw[a * 4 + k] = ca * sw.w[a * 4 + k];
      mean += ca * sw.mean[a];
    }
  // No site is summed in this case: var stays 0 and the call counts as done.
  if (unknown) return 1;
  // Every kind's weights as full symmetric rows, and their sums.
  const int kinds = sw.kinds;
  const size_t cells = static_cast<size_t>(n) * n;
  std::vector<double> full(cells * kinds, 0.0), sums(static_cast<size_t>(n) * kinds, 0.0);
  a = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j, ++a)
      for (int k = 0; k < kinds; ++k) {
        const double v = cw[a * 4 + 1 + k];
        // Both triangles are filled because site_sum reads a pair as (i, j) and as (j, i), and the
        // row sums need every partner of i.
        full[k * cells + static_cast<size_t>(i) * n + j] = v;
        full[k * cells + static_cast<size_t>(j) * n + i] = v;
      }
  std::vector<const double*> wk, rows;
  for (int k = 0; k < kinds; ++k) {
    for (int i = 0; i < n; ++i) {
      double r = 0.0;
      for (int j = 0; j < n; ++j) r += full[k * cells + static_cast<size_t>(i) * n + j];
      sums[static_cast<size_t>(k) * n + i] = r;
    }
    wk.push_back(full.data() + k * cells);
    rows.push_back(sums.data() + static_cast<size_t>(k) * n);
  }
  std::vector<double> block_sums(static_cast<size_t>(site_blocks(sw.sites)), 0.0);
  const bool done = for_site_blocks(sw.sites, tick, [&](int block, int32_t from, int32_t to, int) {
    double sq = 0.0;
    for (int32_t s = from; s < to; ++s) {
      const double y = site_sum(sw, s, wk, rows);
      sq += y * y;
    }
    // Each block writes its own element, so no lock is needed.
    block_sums[static_cast<size_t>(block)] = sq;
  });
  if (!done) return 2;
  double sq = 0.0;
  for (double v : block_sums) sq += v;
  // Mean square of the site sums less the squared mean, over L; sites not stored add 0 to sq but
  // count in L.
  var = (sq / sw.L - mean * mean) / sw.L;
  return 1;
}

}  // namespace fen
