/*
 * Checks fen::site_variances against a slow reference. The first test evolves gap-free sequences,
 * loads them into the global analysis state, sets a correction there and compares each returned
 * variance with a double sum over PairSites covariances. That repeats for several sequence counts
 * and thread settings. The second test introduces a gap and expects a return of 0 instead of 1.
 * Loading resets the shared state, so the correction is set after it and before PairSites is
 * built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/variance/pair_sites.h"
#include "analysis/variance/site_variance.h"
#include "platform/thread_pool.h"
#include "tests/analysis/variance_test_data.h"

namespace {

// Coefficients of a few combinations: dense random ones, one single pair
// and one that is zero on most pairs, as a branch of a large tree is.
std::vector<std::vector<float>> combinations(int pairs, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<std::vector<float>> c(4, std::vector<float>(static_cast<size_t>(pairs), 0.0f));
  for (int a = 0; a < pairs; ++a) {
    c[0][a] = unit(rng);
    c[1][a] = 1.0f / static_cast<float>(pairs);
    c[3][a] = a % 7 == 0 ? unit(rng) : 0.0f;
  }
  // With a single coefficient of 1, the quadratic form reduces to the variance of that one pair's
  // distance.
  c[2][pairs / 2] = 1.0f;
  return c;
}

// c'Vc from every ordered pair of pairs, each covariance from its quartet.
double quadratic_form(fen::PairSites& sites, const std::vector<float>& c) {
  double s = 0.0;
  for (int a = 0; a < sites.pairs(); ++a)
    for (int b = 0; b < sites.pairs(); ++b) {
      // A zero coefficient contributes nothing, so its covariance is not computed; the single-pair
      // combination needs just one cov call.
      if (c[a] == 0.0f || c[b] == 0.0f) continue;
      bool finite = true;
      s += static_cast<double>(c[a]) * c[b] * sites.cov(a, b, finite);
    }
  return s;
}

// One correction to test: b is copied to fen::Const and a to fen::Gamma.
struct Correction {
  int16_t type;
  float b, a;
};

TEST(SiteVariance, EqualsThePairwiseQuadraticFormForEveryCorrection) {
  const Correction corrections[] = {{1, 0.75f, 1.0f}, {2, 1.0f, 1.0f},  {3, 0.75f, 1.0f},
                                    {4, 0.75f, 1.0f}, {5, 0.75f, 2.0f}, {6, 0.75f, 1.5f},
                                    {7, 0.75f, 1.5f}, {8, 0.75f, 1.0f}, {9, 0.75f, 1.5f}};
  for (int n : {5, 17, 40}) {
    const std::vector<std::string> otus = vartest::evolved(n, 300, 11u + n, 0.08);
    for (const Correction& k : corrections) {
      vartest::load(otus);
      fen::DistanceType = k.type;
      fen::Const = k.b;
      fen::Gamma = k.a;
      fen::PairSites sites(n);
      const auto c = combinations(sites.pairs(), 3u * n + k.type);
      for (int threads : {1, 2, 0}) {
        plat::set_thread_count(threads);
        std::vector<double> var;
        std::vector<char> unknown;
        ASSERT_EQ(fen::site_variances(c, var, unknown), 1);
        for (size_t m = 0; m < c.size(); ++m) {
          SCOPED_TRACE("n " + std::to_string(n) + " type " + std::to_string(k.type) +
                       " combination " + std::to_string(m) + " threads " + std::to_string(threads));
          EXPECT_EQ(unknown[m], 0);
          const double want = quadratic_form(sites, c[m]);
          // The tolerance below scales with want, so want must be positive for the comparison to
          // mean anything.
          ASSERT_GT(want, 0.0);
          EXPECT_NEAR(var[m], want, 1e-6 * want);
        }
      }
    }
  }
  plat::set_thread_count(0);
}

TEST(SiteVariance, DeclinesWhereAPairSkipsSites) {
  std::vector<std::string> otus = vartest::evolved(6, 120, 5u, 0.1);
  // The gap keeps column 7 among the stored columns and leaves the five pairs with sequence 2 one
  // site short of the others' 120.
  otus[2][7] = '-';
  vartest::load(otus);
  fen::DistanceType = 3;
  fen::Const = 0.75f;
  // Six sequences give 6 * 5 / 2 = 15 pairs, one coefficient each.
  const std::vector<std::vector<float>> c(2, std::vector<float>(15, 0.5f));
  std::vector<double> var;
  std::vector<char> unknown;
  EXPECT_EQ(fen::site_variances(c, var, unknown), 0);
}

}  // namespace
