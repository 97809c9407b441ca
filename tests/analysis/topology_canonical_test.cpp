/*
 * Checks that make_topo turns the side codes in fen::branch into rows of 0 and 1 that depend on
 * the tree, not on how its sides and interior rows are labelled. The expected rows are worked out
 * by topotest from the edge list. Sorting, comparing and exchanging rows are then tested on rows
 * put straight into fen::topo. The data passes through globals of fen, so a test resets them
 * before it fills them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/canonical_topology.h"
#include "tests/analysis/topology_test_trees.h"

namespace {

using topotest::Labelling;
using topotest::Tree;

// The OTU count is set between reset and allocate, since allocate is passed no size. make_topo
// comes last because it needs the codes that set_branch writes.
void use_tree(const Tree& t, const Labelling& l) {
  fen::reset_analysis_state();
  fen::number_of_OTU = static_cast<int16_t>(t.n);
  fen::allocate();
  topotest::set_branch(t, l);
  fen::make_topo();
}

TEST(TopologyCanonical, MatchesTheSplitsOfTheTree) {
  for (const Tree& t :
       {topotest::four(), topotest::five(), topotest::caterpillar6(), topotest::seven()}) {
    use_tree(t, topotest::plain(t));
    EXPECT_EQ(topotest::topo_rows(), topotest::expected_topo(t)) << "n = " << t.n;
  }
  // Worked by hand: (0,1),2,(3,4) has the splits 00011 and 00111, in that order.
  use_tree(topotest::five(), topotest::plain(topotest::five()));
  EXPECT_EQ(topotest::topo_rows(), (std::vector<std::string>{"00011", "00111"}));
  // n = 4: one row of four cells, OTU 0 on side 0.
  use_tree(topotest::four(), topotest::plain(topotest::four()));
  EXPECT_EQ(topotest::topo_rows(), (std::vector<std::string>{"0011"}));
}

TEST(TopologyCanonical, SameForEveryLabellingOfTheSameTree) {
  std::mt19937 rng(7);
  for (const Tree& t : {topotest::five(), topotest::caterpillar6(), topotest::seven()}) {
    use_tree(t, topotest::plain(t));
    const auto reference = topotest::topo_rows();
    const size_t k = topotest::interior_edges(t).size();
    for (int trial = 0; trial < 40; ++trial) {
      Labelling l = topotest::plain(t);
      for (size_t e = 0; e < k; ++e) {
        l.swap_low[e] = rng() & 1;   // codes 1 and 2 exchanged
        l.swap_high[e] = rng() & 1;  // codes 3 and 4 exchanged
        l.swap_ends[e] = rng() & 1;  // sides exchanged
      }
      std::shuffle(l.order.begin(), l.order.end(), rng);  // interior rows reordered
      use_tree(t, l);
      EXPECT_EQ(topotest::topo_rows(), reference) << "n = " << t.n << " trial " << trial;
    }
  }
}

// Distinct rows in every order for N = 1 .. 12 (powers of two and the rest):
// the merge-exchange sort must give ascending order for each.
TEST(TopologyCanonical, MergeExchangeSortsAnyRowCount) {
  std::mt19937 rng(11);
  for (int N = 1; N <= 12; ++N) {
    // An unrooted binary tree of n OTUs has n - 3 interior branches, so N rows go with N + 3 OTUs.
    // With cell 0 fixed, N + 2 cells are free, which allows more than N distinct rows (8 for N =
    // 1), so the drawing loop can end.
    const int n = N + 3;
    for (int trial = 0; trial < 30; ++trial) {
      fen::reset_analysis_state();
      fen::number_of_OTU = static_cast<int16_t>(n);
      std::set<std::string> distinct;
      while (static_cast<int>(distinct.size()) < N) {
        std::string r(static_cast<size_t>(n), '0');
        for (int c = 1; c < n; ++c) r[c] = (rng() & 1) ? '1' : '0';
        distinct.insert(r);
      }
      // std::set keeps its strings ascending, so `distinct` is itself the expected result for the
      // shuffled copy.
      std::vector<std::string> rows(distinct.begin(), distinct.end());
      std::shuffle(rows.begin(), rows.end(), rng);
      fen::topo = fen::ch_matrix(N, n);
      for (int i = 0; i < N; ++i)
        for (int c = 0; c < n; ++c) fen::topo[i][c] = static_cast<int8_t>(rows[i][c] - '0');
      fen::sort_topo();
      EXPECT_EQ(topotest::topo_rows(), std::vector<std::string>(distinct.begin(), distinct.end()))
          << "N = " << N;
    }
  }
}

TEST(TopologyCanonical, CompareInterchangeAndIdentity) {
  fen::reset_analysis_state();
  fen::number_of_OTU = 5;
  fen::allocate();
  fen::topo[0] = {0, 0, 1, 1, 1};
  fen::topo[1] = {0, 0, 0, 1, 1};
  // Rows 00111 and 00011 first differ in cell 2, where 1 against 0 makes row 0 the greater.
  EXPECT_EQ(fen::compare_partitions(0, 1), 1);
  EXPECT_EQ(fen::compare_partitions(1, 0), -1);
  EXPECT_EQ(fen::compare_partitions(1, 1), 0);
  const int8_t* first_row = fen::topo[0].data();
  fen::interchange(0, 1);
  // Rows change places as a whole: the row storage moves, not the cells.
  EXPECT_EQ(fen::topo[1].data(), first_row);
  EXPECT_EQ(fen::compare_partitions(0, 1), -1);

  fen::topo1 = fen::topo;
  EXPECT_EQ(fen::are_they_identical(), 1);
  // After the exchange row 1 is 00111; changing one cell, to 00110, must be enough to end the
  // identity.
  fen::topo1[1][4] = 0;
  EXPECT_EQ(fen::are_they_identical(), 0);
}

}  // namespace
