// The fast neighbor-joining against an independent step-by-step
// construction that recomputes every row sum and decides S exactly, and
// against NJ_tree where NJ_tree's own arithmetic is exact.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/fast_neighbor_joining.h"
#include "analysis/trees/neighbor_joining.h"
#include "tests/analysis/trees_support.h"

namespace fen {
namespace {

using Matrix = std::vector<std::vector<double>>;
using Exact = __int128;

// A float as a count of 2^-100, checked to be exact.
Exact exact_of(float x, bool& exact) {
  const long double scaled = std::ldexp(static_cast<long double>(x), 100);
  if (scaled != std::floor(scaled) || std::fabs(scaled) > std::ldexp(1.0L, 110)) exact = false;
  return static_cast<Exact>(scaled);
}

// The construction step by step: row sums from scratch every cycle, every
// pair scanned in order, the last pair of smallest S kept, S compared as
// exact numbers. Returns false if a value could not be held exactly.
bool reference_nj() {
  const int n = number_of_OTU;
  bool exact = true;
  for (int r = 0; r < n; ++r) work[r] = cluster[r] = static_cast<int16_t>(r);
  for (int cycle = 0; cycle <= n - 4; ++cycle) {
    const int p = n + cycle;
    std::vector<Exact> sum(n, 0);
    for (int j = 0; j < n; ++j) {
      if (work[j] < 0) continue;
      for (int k = 0; k < n; ++k)
        if (k != j && work[k] >= 0) sum[j] += exact_of(d[j][k], exact);
    }
    const Exact r2 = n - cycle - 2;
    int c1 = -1, c2 = -1;
    Exact best = 0;
    for (int j = 0; j < n; ++j) {
      if (work[j] < 0) continue;
      for (int k = j + 1; k < n; ++k) {
        if (work[k] < 0) continue;
        const Exact s = r2 * exact_of(d[j][k], exact) - sum[j] - sum[k];
        if (c1 < 0 || s <= best) {
          best = s;
          c1 = j;
          c2 = k;
        }
      }
    }
    for (int k = 0; k < n; ++k) {
      const float h = static_cast<float>((static_cast<double>(d[c1][k]) + d[c2][k]) * 0.5);
      d[k][c1] = h;
      d[c1][k] = h;
    }
    for (int i = 0; i < n; ++i) branch[p][i] = cluster[i] == c1 ? 1 : cluster[i] == c2 ? 2 : 3;
    fix_offspring(c1, c2);
    work[c1] = static_cast<int16_t>(p);
    work[c2] = -1;
    if (cycle == n - 4) {
      std::vector<int> rest, last;
      for (int k = 0; k < n; ++k)
        if (work[k] >= 0 && work[k] != p) rest.push_back(k);
      fix_offspring(rest[0], rest[1]);
      work[rest[0]] = static_cast<int16_t>(2 * n - 3);
      work[rest[1]] = -1;
      for (int k = 0; k < n; ++k)
        if (work[k] >= 0) last.push_back(k);
      fix_offspring(last[0], last[1]);
    }
    const int16_t l1 = cluster[c1], l2 = cluster[c2];
    for (int i = 0; i < n; ++i)
      if (cluster[i] == l1 || cluster[i] == l2) cluster[i] = static_cast<int16_t>(c1);
  }
  return exact;
}

struct Outcome {
  std::vector<std::string> rows;
  FMatrix d_after;
};

template <class Build>
Outcome run(const Matrix& m, Build build) {
  treetest::start_state(static_cast<int>(m.size()));
  treetest::put_distances(m);
  grab_NJ();
  build();
  free_NJ();
  return {treetest::branch_rows(), d};
}

Matrix noisy(int n, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0.02, 1.5);
  Matrix m(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) m[i][j] = m[j][i] = u(rng);
  return m;
}

Matrix additive(int n, std::mt19937& rng, double noise) {
  Matrix m = treetest::random_tree(n, rng).dist;
  std::uniform_real_distribution<double> u(1.0 - noise, 1.0 + noise);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) m[i][j] = m[j][i] = m[i][j] * u(rng);
  return m;
}

// Few distinct values: many pairs tie in every cycle.
Matrix tied(int n, std::mt19937& rng) {
  std::uniform_int_distribution<int> u(1, 3);
  Matrix m(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) m[i][j] = m[j][i] = u(rng) * 0.25;
  return m;
}

// Some OTUs are copies of others (identical sequences): their rows are
// equal and their distance is 0.
Matrix with_copies(Matrix m, std::mt19937& rng) {
  const int n = static_cast<int>(m.size());
  std::uniform_int_distribution<int> pick(0, n - 1);
  for (int c = 0; c < n / 4 + 1; ++c) {
    const int a = pick(rng), b = pick(rng);
    if (a == b) continue;
    for (int k = 0; k < n; ++k) m[b][k] = m[k][b] = m[a][k];
    m[a][b] = m[b][a] = 0.0;
    m[b][b] = 0.0;
  }
  return m;
}

void expect_same_as_reference(const Matrix& m, const std::string& what) {
  bool exact = true;
  const Outcome want = run(m, [&] { exact = reference_nj(); });
  ASSERT_TRUE(exact) << what << ": the reference could not hold a value exactly";
  const Outcome got = run(m, [] { EXPECT_EQ(fast_NJ_tree(), 1); });
  EXPECT_EQ(got.rows, want.rows) << what;
  EXPECT_EQ(got.d_after, want.d_after) << what;
}

TEST(SpeedNJ, SameTreesAndMergedValuesAsTheStepByStepConstruction) {
  std::mt19937 rng(20261222);
  for (int n : {4, 5, 6, 7, 8, 9, 11, 13, 17, 24, 33, 50, 71, 100, 140, 200}) {
    const int reps = n <= 33 ? 6 : 2;
    for (int rep = 0; rep < reps; ++rep) {
      const std::string at = " n = " + std::to_string(n) + " rep " + std::to_string(rep);
      expect_same_as_reference(noisy(n, rng), "noisy" + at);
      expect_same_as_reference(additive(n, rng, 0.0), "additive" + at);
      expect_same_as_reference(additive(n, rng, 0.1), "additive with noise" + at);
      expect_same_as_reference(tied(n, rng), "tied" + at);
      expect_same_as_reference(with_copies(noisy(n, rng), rng), "identical rows" + at);
      expect_same_as_reference(with_copies(tied(n, rng), rng), "tied, identical rows" + at);
    }
  }
}

// The four-OTU tie is decided by the exact values, not by how the row sums
// happen to round: on any matrix the later pair of the split is joined,
// so OTU 0 is never in the pair joined first.
TEST(SpeedNJ, FourOtusAlwaysJoinTheLaterPairOfTheSplit) {
  std::mt19937 rng(4);
  for (int rep = 0; rep < 2000; ++rep) {
    const Outcome got = run(noisy(4, rng), [] { fast_NJ_tree(); });
    const std::string& interior = got.rows[4];
    EXPECT_NE(interior[0], '1') << rep;
    EXPECT_NE(interior[0], '2') << rep;
    EXPECT_EQ(interior[0], '4') << rep;
  }
}

// Values on a coarse grid keep NJ_tree's float row sums exact, so there
// the two must agree cell for cell, ties and identical rows included.
TEST(SpeedNJ, SameAsNJTreeWhereItsRowSumsAreExact) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> u(0, 32);
  for (int n = 4; n <= 9; ++n)
    for (int rep = 0; rep < 40; ++rep) {
      Matrix m(n, std::vector<double>(n, 0.0));
      for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) m[i][j] = m[j][i] = u(rng) / 8.0;
      if (rep % 2) m = with_copies(m, rng);
      const Outcome want = run(m, [] { NJ_tree(); });
      const Outcome got = run(m, [] { fast_NJ_tree(); });
      EXPECT_EQ(got.rows, want.rows) << "n = " << n << " rep " << rep;
      EXPECT_EQ(got.d_after, want.d_after) << "n = " << n << " rep " << rep;
    }
}

// On continuous data the two meet the same topology (the pair chosen
// among the last four rows may differ where NJ_tree's rounding breaks the
// tie, which does not change the splits).
TEST(SpeedNJ, SameTopologyAsNJTreeOnNoisyData) {
  std::mt19937 rng(5);
  for (int n : {10, 40, 120, 300}) {
    const Matrix m = additive(n, rng, 0.3);
    run(m, [] { NJ_tree(); });
    const auto want = treetest::splits_of_branch();
    run(m, [] { fast_NJ_tree(); });
    const auto got = treetest::splits_of_branch();
    EXPECT_EQ(std::set<treetest::Split>(got.begin(), got.end()),
              std::set<treetest::Split>(want.begin(), want.end()))
        << "n = " << n;
  }
}

TEST(SpeedNJ, HandWorkedFourOtuCases) {
  const Outcome a =
      run({{0, 1, 5, 5}, {1, 0, 5, 5}, {5, 5, 0, 2}, {5, 5, 2, 0}}, [] { fast_NJ_tree(); });
  EXPECT_EQ(a.rows, (std::vector<std::string>{"1233", "2133", "3312", "3321", "4312"}));
  const Outcome b =
      run({{0, 5, 1, 5}, {5, 0, 5, 2}, {1, 5, 0, 5}, {5, 2, 5, 0}}, [] { fast_NJ_tree(); });
  EXPECT_EQ(b.rows, (std::vector<std::string>{"1323", "3132", "2313", "3231", "4132"}));
}

TEST(SpeedNJ, FewerThanFourOtusLeaveBranchAlone) {
  reset_analysis_state();
  number_of_OTU = 3;
  branch = ch_matrix(3, 3);
  d = square_matrix(3);
  grab_NJ();
  EXPECT_EQ(fast_NJ_tree(), 0);
  free_NJ();
  for (const auto& row : branch)
    for (int8_t c : row) EXPECT_EQ(c, 0);
}

}  // namespace
}  // namespace fen
