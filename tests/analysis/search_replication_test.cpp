// The search of one replication's tree on its own distances: a worked case
// where it leaves the NJ tree, trees it cannot better, local optimality
// against the test's own least squares, and the support it gives on 1, 3
// and every thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/search/bootstrap_support.h"
#include "analysis/search/replication_search.h"
#include "analysis/trees/fast_neighbor_joining.h"
#include "analysis/trees/tree_splits.h"
#include "platform/platform.h"
#include "platform/thread_pool.h"
#include "tests/analysis/variance_test_data.h"

namespace {

fen::FMatrix matrix_of(const std::vector<std::vector<float>>& rows) {
  const int n = static_cast<int>(rows.size());
  fen::FMatrix d = fen::square_matrix(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) d[i][j] = rows[i][j];
  return d;
}

fen::ChMatrix nj_tree(fen::FMatrix d) {
  const int n = static_cast<int>(d.size());
  fen::ChMatrix tree = fen::ch_matrix(2 * n - 3, n);
  std::vector<int16_t> work, cluster;
  EXPECT_EQ(fen::fast_NJ_tree(d, tree, work, cluster), 1);
  return tree;
}

// S by the normal equations of the tree's splits (one side of each branch),
// solved here by Gaussian elimination.
double least_squares_S(const std::vector<std::vector<bool>>& sides, const fen::FMatrix& d) {
  const int n = static_cast<int>(d.size()), E = static_cast<int>(sides.size());
  std::vector<std::vector<double>> a(E, std::vector<double>(E + 1, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int e = 0; e < E; ++e) {
        if (sides[e][i] == sides[e][j]) continue;
        for (int f = 0; f < E; ++f)
          if (sides[f][i] != sides[f][j]) a[e][f] += 1.0;
        a[e][E] += d[i][j];
      }
  for (int c = 0; c < E; ++c) {
    int p = c;
    for (int r = c + 1; r < E; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    std::swap(a[c], a[p]);
    for (int r = 0; r < E; ++r) {
      if (r == c) continue;
      const double f = a[r][c] / a[c][c];
      for (int k = c; k <= E; ++k) a[r][k] -= f * a[c][k];
    }
  }
  double S = 0;
  for (int e = 0; e < E; ++e) S += a[e][E] / a[e][e];
  return S;
}

// An OTU's row has 1 for the OTU alone; an interior row 1 and 2 on one side.
std::vector<std::vector<bool>> sides_of(const fen::ChMatrix& tree) {
  const int n = static_cast<int>(tree[0].size());
  std::vector<std::vector<bool>> sides;
  for (int r = 0; r < static_cast<int>(tree.size()); ++r) {
    std::vector<bool> s;
    for (int8_t c : tree[r]) s.push_back(r < n ? c == 1 : c <= 2);
    sides.push_back(s);
  }
  return sides;
}

// Five OTUs; S of every one of the 15 trees worked once from the normal
// equations with exact fractions: the NJ tree ((2,3),4 | 0,1) has
// S = 1037/800 = 1.29625, second of the 15; the best, with the splits
// {1,3} and {1,2,3}, has S = 1031/800 = 1.28875. For five OTUs every tree
// lies within distance 4, so the search has to end on the best one.
TEST(ReplicationSearch, LeavesTheNJTreeForTheBestOfAllFifteen) {
  const fen::FMatrix d = matrix_of({{0.00f, 0.50f, 0.84f, 0.73f, 0.41f},
                                    {0.50f, 0.00f, 0.79f, 0.29f, 0.54f},
                                    {0.84f, 0.79f, 0.00f, 0.52f, 0.57f},
                                    {0.73f, 0.29f, 0.52f, 0.00f, 0.30f},
                                    {0.41f, 0.54f, 0.57f, 0.30f, 0.00f}});
  fen::ChMatrix tree = nj_tree(d);
  EXPECT_EQ(fen::splits_of(tree, 5), (std::vector<std::string>{"00111", "00110"}));
  EXPECT_NEAR(fen::tree_S(tree, d, 5), 1.29625, 1e-6);
  EXPECT_EQ(fen::improve_tree(tree, d, 5), 1);
  std::vector<std::string> found = fen::splits_of(tree, 5);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"01010", "01110"}));
  EXPECT_NEAR(fen::tree_S(tree, d, 5), 1.28875, 1e-6);
  EXPECT_NEAR(least_squares_S(sides_of(tree), d), 1.28875, 1e-6);
}

// Distances of a tree (additive): NJ finds it and nothing is better.
TEST(ReplicationSearch, AdditiveDistancesKeepTheNJTree) {
  const std::vector<vartest::Edge> edges = {{8, 9, 0.2},   {8, 10, 0.1}, {9, 11, 0.3}, {9, 12, 0.1},
                                            {10, 13, 0.2}, {8, 0, 0.1},  {11, 1, 0.2}, {11, 2, 0.1},
                                            {12, 3, 0.3},  {12, 4, 0.1}, {13, 5, 0.2}, {13, 6, 0.1},
                                            {10, 7, 0.4}};
  const int n = 8;
  fen::FMatrix d = fen::square_matrix(n);
  // Path lengths by a walk from each OTU.
  std::map<int, std::vector<std::pair<int, double>>> adj;
  for (const auto& e : edges) {
    adj[e.parent].push_back({e.child, e.length});
    adj[e.child].push_back({e.parent, e.length});
  }
  for (int i = 0; i < n; ++i) {
    std::map<int, double> far{{i, 0.0}};
    std::vector<int> stack{i};
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      for (auto [w, len] : adj[v])
        if (!far.count(w)) {
          far[w] = far[v] + len;
          stack.push_back(w);
        }
    }
    for (int j = 0; j < n; ++j) d[i][j] = static_cast<float>(far[j]);
  }
  fen::ChMatrix tree = nj_tree(d);
  const fen::ChMatrix before = tree;
  EXPECT_EQ(fen::improve_tree(tree, d, n), 0);
  EXPECT_EQ(tree, before);
}

// On noisy distances the tree the search ends with is no worse than the NJ
// tree, and no interchange on any interior branch lowers its S, by the
// test's own least squares.
TEST(ReplicationSearch, EndsWhereNoInterchangeIsBetter) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> noise(0.1f, 1.0f);
  const int n = 9;
  int moved = 0;
  for (int trial = 0; trial < 30; ++trial) {
    fen::FMatrix d = fen::square_matrix(n);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) d[i][j] = d[j][i] = noise(gen);
    fen::ChMatrix tree = nj_tree(d);
    const double S_nj = least_squares_S(sides_of(tree), d);
    const int adopted = fen::improve_tree(tree, d, n);
    ASSERT_GE(adopted, 0);
    moved += adopted > 0;
    const auto sides = sides_of(tree);
    const double S = least_squares_S(sides, d);
    EXPECT_LE(S, S_nj + 1e-9) << trial;
    EXPECT_NEAR(fen::tree_S(tree, d, n), S, 1e-6) << trial;
    for (int r = n; r < 2 * n - 3; ++r)
      for (int8_t code : {3, 4}) {
        auto other = sides;
        for (int i = 0; i < n; ++i) {
          const int8_t c = tree[r][i];
          other[r][i] = (c == 1 ? code : c == code ? 1 : c) <= 2;
        }
        EXPECT_GE(least_squares_S(other, d), S - 1e-5 * S) << trial << " row " << r;
      }
  }
  EXPECT_GT(moved, 5);  // the search had work to do
}

TEST(ReplicationSearch, NotATreeIsLeftAsItWas) {
  fen::FMatrix d = fen::square_matrix(5);
  fen::ChMatrix rows = fen::ch_matrix(7, 5);  // all zero: no tree
  EXPECT_EQ(fen::improve_tree(rows, d, 5), -1);
  EXPECT_EQ(rows, fen::ch_matrix(7, 5));
}

std::map<std::string, int32_t> searched_counts(int threads) {
  plat::set_thread_count(threads);
  fen::SplitCounts c;
  EXPECT_EQ(fen::count_support(40, 562, threads, c, fen::ReplicationTree::Search), 0);
  EXPECT_EQ(c.trees, 40);
  plat::set_thread_count(0);
  return c.count;
}

TEST(ReplicationSearch, SupportCountsTheSameOnOneThreeAndEveryThread) {
  ASSERT_TRUE(plat::init_script(""));
  vartest::load(vartest::evolved(14, 300, 9, 0.3));
  fen::DistanceType = 3;
  fen::Const = 0.75f;
  const auto one = searched_counts(1);
  EXPECT_EQ(searched_counts(3), one);
  EXPECT_EQ(searched_counts(0), one);
  // The searched trees are not all the NJ trees.
  fen::SplitCounts nj;
  ASSERT_EQ(fen::count_support(40, 562, 1, nj), 0);
  EXPECT_NE(nj.count, one);
}

TEST(ReplicationSearch, EscAnsweredYesStopsTheSearchedReplications) {
  vartest::load(vartest::evolved(14, 300, 9, 0.3));
  fen::DistanceType = 3;
  fen::Const = 0.75f;
  ASSERT_TRUE(plat::init_script("!3:Esc y"));
  plat::set_thread_count(2);
  fen::SplitCounts c;
  EXPECT_EQ(fen::count_support(100, 562, 2, c, fen::ReplicationTree::Search), 2);
  plat::set_thread_count(0);
  EXPECT_LT(c.trees, 100);
}

}  // namespace
