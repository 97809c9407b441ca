/*
 * Adds up each combination's weighted difference indicators site by site, then takes the variance
 * of the mean of those site values. Pairs are visited once in pair order and spread over all
 * combinations in parallel; after the last pair each combination's squares are summed. This works
 * only while every weighted pair uses all seq_length sites, since one L serves them all.
 */
#include "analysis/variance/site_variance.h"

#include <bit>
#include <cstdint>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/variance/pair_sites.h"
#include "platform/thread_pool.h"

namespace fen {

namespace {

// The pair's indicator masks of each kind of difference the correction
// tells apart, in the order of its proportions.
int kind_masks(const PairMask& m, int kinds, std::vector<uint64_t> (&out)[3]) {
  // The order of the masks must match that of x and own.grad, which are read with the same index.
  const size_t words = m.skip.size();
  for (int x = 0; x < kinds; ++x) out[x].assign(words, 0);
  for (size_t w = 0; w < words; ++w) {
    if (kinds == 1) {
      out[0][w] = m.ts[w] | m.tv[w];
    } else if (kinds == 2) {
      out[0][w] = m.ts[w];
      out[1][w] = m.tv[w];
    } else {
      out[0][w] = m.tsr[w];
      out[1][w] = m.ts[w] & ~m.tsr[w];
      out[2][w] = m.tv[w];
    }
  }
  return kinds;
}

}  // namespace

int site_variances(const std::vector<std::vector<float>>& c, std::vector<double>& var,
                   std::vector<char>& unknown, const std::function<bool()>& stop) {
  const int n = number_of_OTU;
  const int combos = static_cast<int>(c.size());
  const int sites = number_of_polysites;
  const double L = static_cast<double>(seq_length);
  var.assign(static_cast<size_t>(combos), 0.0);
  unknown.assign(static_cast<size_t>(combos), 0);
  if (!(L > 0.0)) return 0;
  const int kinds = proportions_used(DistanceType);
  const Tn93Constants g = kinds == 3 ? data_tn93_constants() : Tn93Constants{};
  // y[k][s]: combination k's weighted indicators at stored site s; constant
  // sites are all zero and add nothing.
  std::vector<std::vector<double>> y(static_cast<size_t>(combos),
                                     std::vector<double>(static_cast<size_t>(sites), 0.0));
  std::vector<double> mean(static_cast<size_t>(combos), 0.0);
  PairMask m;
  std::vector<uint64_t> bits[3];
  int a = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j, ++a) {
      bool used = false;
      // A pair with no weight in any combination is passed over before its mask is built, so its
      // skipped sites cannot make the function return 0.
      for (int k = 0; k < combos && !used; ++k) used = c[k][a] != 0.0f;
      if (!used) continue;
      if (stop && stop()) return 2;
      pair_mask(i, j, m);
      if (m.skipped != 0) return 0;
      kind_masks(m, kinds, bits);
      double x[3] = {0.0, 0.0, 0.0};
      for (int t = 0; t < kinds; ++t) {
        long count = 0;
        for (uint64_t w : bits[t]) count += std::popcount(w);
        x[t] = static_cast<double>(count) / L;
      }
      const Corrected own = correct(DistanceType, x, Const, Gamma, g);
      const bool no_value = !own.defined || pair_without_variance(i, j);
      // Each combination adds its pairs in pair order whatever the threads.
      plat::parallel_for(combos, 16, [&](int lo, int hi, int) {
        // Each k belongs to one thread, which alone writes y[k], mean[k] and unknown[k]; the mask
        // bits are only read.
        for (int k = lo; k < hi; ++k) {
          const double ck = c[k][a];
          if (ck == 0.0) continue;
          if (no_value) {
            unknown[k] = 1;
            continue;
          }
          double* yk = y[k].data();
          for (int t = 0; t < kinds; ++t) {
            const double w = ck * own.grad[t];
            mean[k] += w * x[t];
            const std::vector<uint64_t>& b = bits[t];
            // v & (v - 1) drops the lowest set bit, so only sites with a difference are visited:
            // binary 1010 in word 1 adds w at sites 65 and 67.
            for (size_t word = 0; word < b.size(); ++word)
              for (uint64_t v = b[word]; v != 0; v &= v - 1)
                yk[word * 64 + static_cast<size_t>(std::countr_zero(v))] += w;
          }
        }
      });
    }
  plat::parallel_for(combos, 16, [&](int lo, int hi, int) {
    for (int k = lo; k < hi; ++k) {
      if (unknown[k]) continue;
      double sq = 0.0;
      for (double v : y[k]) sq += v * v;
      // One pair with coefficient 1, derivative 1 and 20 differences over L 100 gives sq 20 and
      // mean 0.2, so (0.2 - 0.04) / 100 = 0.0016.
      var[k] = (sq / L - mean[k] * mean[k]) / L;
    }
  });
  return 1;
}

}  // namespace fen
