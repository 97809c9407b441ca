#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/least_squares.h"
#include "analysis/trees/neighbor_joining.h"
#include "tests/analysis/trees_support.h"

namespace fen {
namespace {

using treetest::put_branch;
using treetest::put_distances;
using treetest::start_state;

void build_nj() {
  grab_NJ();
  NJ_tree();
  free_NJ();
}

// The n = 4 tree {0,1} | {2,3} of the NJ example.
void four_otu_tree() {
  start_state(4);
  put_branch({"1233", "2133", "3312", "3321", "4312"});
}

TEST(TreesLeastSquares, InteriorBranchOfFourOtus) {
  four_otu_tree();
  ComputeBranches = 1;
  calculate_l(4);
  // alpha = 1/2: 1/4 [d02 + d13 + d03 + d12] - 1/2 [d01 + d23].
  const float want[4][4] = {
      {0, -0.5f, 0.25f, 0.25f}, {0, 0, 0.25f, 0.25f}, {0, 0, 0, -0.5f}, {0, 0, 0, 0}};
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_FLOAT_EQ(l_y[i][j], want[i][j]) << i << "," << j;
}

// External branch of x joined with a single OTU a, the rest B (n3 of them):
// c(x,a) = 1/2, c(x,b) = 1/(2 n3), c(a,b) = -1/(2 n3), pairs inside B 0.
TEST(TreesLeastSquares, ExternalBranchJoinedWithOneOtu) {
  start_state(6);
  // Row 0 only matters here: OTU 0 (code 1), OTU 1 (code 2), the rest 3.
  put_branch({"123333"});
  ComputeBranches = 1;
  calculate_l(0);
  EXPECT_FLOAT_EQ(l_y[0][1], 0.5f);
  for (int b = 2; b < 6; ++b) {
    EXPECT_FLOAT_EQ(l_y[0][b], 1.0f / 8) << b;
    EXPECT_FLOAT_EQ(l_y[1][b], -1.0f / 8) << b;
    for (int c = b + 1; c < 6; ++c) EXPECT_EQ(l_y[b][c], 0.0f);
  }
}

// An interior row with unequal groups, every table entry checked against
// the formula written out by hand: n1 = 1, n2 = 2, n3 = 3, n4 = 1,
// alpha = (1*1 + 2*3) / (3*4) = 7/12.
TEST(TreesLeastSquares, InteriorTableWithUnequalGroups) {
  start_state(7);
  // OTU:   0 1 2 3 4 5 6
  // code:  1 2 2 3 3 3 4
  put_branch(
      {"1333333", "3123333", "3213333", "3331222", "3332122", "3332212", "3332221", "1223334"});
  const double a = 7.0 / 12;
  struct Pair {
    int i, j;
    double c;
  };
  const Pair cases[] = {
      {0, 1, -1.0 / (2 * 1 * 2)},    {1, 2, 0.0},
      {0, 3, a / (2 * 1 * 3)},       {0, 6, (1 - a) / (2 * 1 * 1)},
      {1, 3, (1 - a) / (2 * 2 * 3)}, {2, 6, a / (2 * 2 * 1)},
      {3, 6, -1.0 / (2 * 3 * 1)},    {4, 5, 0.0},
  };
  ComputeBranches = 1;
  calculate_l(7);
  for (const Pair& p : cases) {
    EXPECT_FLOAT_EQ(l_y[p.i][p.j], static_cast<float>(p.c)) << p.i << "," << p.j;
    EXPECT_FLOAT_EQ(coeff(p.i, p.j, 7), static_cast<float>(p.c)) << p.i << "," << p.j;
    EXPECT_FLOAT_EQ(coeff(p.j, p.i, 7), static_cast<float>(p.c)) << "order " << p.i << "," << p.j;
  }
}

// calculate_l replaces (ComputeBranches 1) or adds (0) in the upper
// triangle only; coeff agrees with it for every pair and branch.
TEST(TreesLeastSquares, ReplaceAddAndCoeffAgree) {
  std::mt19937 rng(3);
  const int n = 9;
  treetest::ModelTree t = treetest::random_tree(n, rng);
  start_state(n);
  put_distances(t.dist);
  build_nj();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) l_y[i][j] = 100.0f + i * n + j;  // lower triangle sentinel
  for (int b = 0; b < 2 * n - 3; ++b) {
    ComputeBranches = 1;
    calculate_l(b);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        ASSERT_EQ(l_y[i][j], coeff(i, j, b)) << b << ":" << i << "," << j;
    ComputeBranches = 0;
    calculate_l(b);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) ASSERT_EQ(l_y[i][j], 2 * coeff(i, j, b));
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) ASSERT_EQ(l_y[i][j], 100.0f + i * n + j);
}

// On path distances the least-squares lengths are the true lengths, and S
// from the y coefficients is their sum.
TEST(TreesLeastSquares, AdditiveMatrixGivesTrueLengthsAndS) {
  std::mt19937 rng(11);
  for (int n : {4, 5, 8, 13, 24}) {
    treetest::ModelTree t = treetest::random_tree(n, rng);
    start_state(n);
    put_distances(t.dist);
    build_nj();
    put_distances(t.dist);  // NJ left merged rows in d
    const auto splits = treetest::splits_of_branch();
    double sum = 0;
    for (int b = 0; b < 2 * n - 3; ++b) {
      const double l = treetest::length_of_row(b);
      sum += l;
      ASSERT_TRUE(t.split_length.count(splits[b])) << "n = " << n << " row " << b;
      EXPECT_NEAR(l, t.split_length.at(splits[b]), 2e-5) << "n = " << n << " row " << b;
    }
    recompute_y_vector();
    EXPECT_EQ(ComputeBranches, 0);
    double s = 0, tree_length = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (i > j) s += static_cast<double>(l_y[i][j]) * d[i][j];
        if (i < j) {
          EXPECT_EQ(l_y[i][j], 0.0f);
        }
      }
    for (const auto& [split, l] : t.split_length) tree_length += l;
    EXPECT_NEAR(s, sum, 1e-4) << n;
    EXPECT_NEAR(s, tree_length, 1e-4) << n;
  }
}

// Dense normal equations A'A x = A'd, A[pair][branch] = 1 when the branch
// separates the pair; solved by Gaussian elimination with partial pivoting.
std::vector<double> ordinary_least_squares(const std::vector<treetest::Split>& splits,
                                           const std::vector<std::vector<double>>& dist) {
  const int n = static_cast<int>(dist.size());
  const int m = static_cast<int>(splits.size());
  std::vector<std::vector<double>> a(m, std::vector<double>(m + 1, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      std::vector<int> on;
      for (int b = 0; b < m; ++b)
        if (splits[b][i] != splits[b][j]) on.push_back(b);
      for (int p : on) {
        for (int q : on) a[p][q] += 1;
        a[p][m] += dist[i][j];
      }
    }
  for (int c = 0; c < m; ++c) {
    int piv = c;
    for (int r = c + 1; r < m; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    std::swap(a[c], a[piv]);
    for (int r = 0; r < m; ++r) {
      if (r == c) continue;
      const double f = a[r][c] / a[c][c];
      for (int k = c; k <= m; ++k) a[r][k] -= f * a[c][k];
    }
  }
  std::vector<double> x(m);
  for (int b = 0; b < m; ++b) x[b] = a[b][m] / a[b][b];
  return x;
}

TEST(TreesLeastSquares, NonAdditiveLengthsMatchAnIndependentSolve) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> noise(-0.2, 0.2);
  for (int n : {4, 5, 6, 8, 11}) {
    treetest::ModelTree t = treetest::random_tree(n, rng);
    std::vector<std::vector<double>> m = t.dist;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) m[i][j] = m[j][i] = std::fabs(m[i][j] + noise(rng));
    start_state(n);
    put_distances(m);
    build_nj();
    put_distances(m);
    std::vector<std::vector<double>> stored(n, std::vector<double>(n));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) stored[i][j] = d[i][j];
    const std::vector<double> want = ordinary_least_squares(treetest::splits_of_branch(), stored);
    double sum = 0;
    for (int b = 0; b < 2 * n - 3; ++b) {
      const double l = treetest::length_of_row(b);
      sum += l;
      EXPECT_NEAR(l, want[b], 2e-5) << "n = " << n << " row " << b;
    }
    recompute_y_vector();
    double s = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) s += static_cast<double>(l_y[i][j]) * d[i][j];
    EXPECT_NEAR(s, sum, 1e-4);
  }
}

}  // namespace
}  // namespace fen
