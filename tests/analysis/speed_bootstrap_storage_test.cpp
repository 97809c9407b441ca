// The forms of NJ and of the canonical topology that the bootstrap workers
// run on their own storage: the same result as the forms on the program's
// state, and the program's state left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/canonical_topology.h"
#include "analysis/trees/fast_neighbor_joining.h"
#include "analysis/trees/neighbor_joining.h"

namespace {

using fen::ChMatrix;
using fen::FMatrix;

// Symmetric, zero diagonal; `levels` > 0 gives few distinct values (ties),
// `twins` makes rows 0 and 1 identical sequences.
FMatrix random_matrix(int n, std::mt19937& rng, int levels, bool twins) {
  std::uniform_real_distribution<float> u(0.01f, 1.0f);
  std::uniform_int_distribution<int> level(1, levels > 0 ? levels : 1);
  FMatrix m = fen::square_matrix(n);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      m[i][j] = m[j][i] = levels > 0 ? 0.125f * static_cast<float>(level(rng)) : u(rng);
  if (twins) {
    for (int k = 2; k < n; ++k) m[1][k] = m[k][1] = m[0][k];
    m[0][1] = m[1][0] = 0.0f;
  }
  return m;
}

TEST(SpeedBootstrapStorage, SameTreeAndTopologyOnOwnStorage) {
  std::mt19937 rng(5);
  struct Kind {
    int levels;
    bool twins;
  };
  for (int n : {4, 5, 6, 9, 17, 40})
    for (Kind kind : {Kind{0, false}, Kind{3, false}, Kind{2, true}, Kind{0, true}})
      for (int rep = 0; rep < 4; ++rep) {
        fen::reset_analysis_state();
        fen::number_of_OTU = static_cast<int16_t>(n);
        fen::allocate();
        const FMatrix m = random_matrix(n, rng, kind.levels, kind.twins);

        fen::d = m;
        fen::grab_NJ();
        ASSERT_EQ(fen::fast_NJ_tree(), 1);
        fen::free_NJ();
        ASSERT_EQ(fen::make_topo(), 1);
        const FMatrix d_global = fen::d;
        const ChMatrix branch_global = fen::branch, topo_global = fen::topo;

        FMatrix mine = m;
        ChMatrix tree = fen::ch_matrix(2 * n - 3, n), canonical;
        std::vector<int16_t> work, cluster;
        fen::d = m;
        EXPECT_EQ(fen::fast_NJ_tree(mine, tree, work, cluster), 1);
        EXPECT_EQ(fen::make_topo(tree, canonical, n), 1);
        EXPECT_EQ(mine, d_global) << n;
        EXPECT_EQ(tree, branch_global) << n;
        EXPECT_EQ(canonical, topo_global) << n;
        // Nothing of the program's own was used or changed.
        EXPECT_EQ(fen::d, m);
        EXPECT_EQ(fen::branch, branch_global);
        EXPECT_EQ(fen::topo, topo_global);
        EXPECT_TRUE(fen::work.empty());
        EXPECT_TRUE(fen::cluster.empty());
      }
}

TEST(SpeedBootstrapStorage, NotFiniteOrTooFewLeftToTheCaller) {
  fen::reset_analysis_state();
  std::mt19937 rng(9);
  FMatrix m = random_matrix(6, rng, 0, false);
  m[2][4] = m[4][2] = std::numeric_limits<float>::infinity();
  FMatrix mine = m;
  ChMatrix tree = fen::ch_matrix(9, 6), canonical;
  std::vector<int16_t> work, cluster;
  EXPECT_EQ(fen::fast_NJ_tree(mine, tree, work, cluster), -1);
  EXPECT_EQ(mine, m);  // untouched, for the fallback
  FMatrix three = random_matrix(3, rng, 0, false);
  EXPECT_EQ(fen::fast_NJ_tree(three, tree, work, cluster), 0);
  EXPECT_EQ(fen::make_topo(tree, canonical, 3), 0);
}

}  // namespace
