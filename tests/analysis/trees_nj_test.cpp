#include <gtest/gtest.h>

#include <random>
#include <set>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/neighbor_joining.h"
#include "platform/platform.h"
#include "tests/analysis/trees_support.h"

namespace fen {
namespace {

using treetest::put_distances;
using treetest::start_state;

void build_nj() {
  grab_NJ();
  NJ_tree();
  free_NJ();
}

// Four OTUs split {0,1} | {2,3}: the complementary pairs tie, so (2,3) is
// joined, and the finishing pass joins 0 and 1 and gives OTU 0 code 4.
TEST(TreesNJ, FourOtusFollowTheTieAndTheFinishingPass) {
  start_state(4);
  put_distances({{0, 1, 5, 5}, {1, 0, 5, 5}, {5, 5, 0, 2}, {5, 5, 2, 0}});
  build_nj();
  EXPECT_EQ(treetest::branch_rows(),
            (std::vector<std::string>{"1233", "2133", "3312", "3321", "4312"}));
}

// The two other splits of four OTUs: the later pair of the tie is joined,
// (1,3) or (1,2), and OTU 0 ends with code 4 in the interior row.
TEST(TreesNJ, FourOtusOtherSplits) {
  struct Case {
    std::vector<std::vector<double>> d;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {{{0, 5, 1, 5}, {5, 0, 5, 2}, {1, 5, 0, 5}, {5, 2, 5, 0}},
       {"1323", "3132", "2313", "3231", "4132"}},
      {{{0, 5, 5, 1}, {5, 0, 2, 5}, {5, 2, 0, 5}, {1, 5, 5, 0}},
       {"1332", "3123", "3213", "2331", "4123"}},
  };
  for (const Case& c : cases) {
    start_state(4);
    put_distances(c.d);
    build_nj();
    EXPECT_EQ(treetest::branch_rows(), c.rows);
  }
}

// The complementary pairs of a four-OTU split have the same S as numbers
// (both are minus the four cross distances), so the later pair of the scan
// is joined on any matrix, not only where the row sums happen to be exact:
// OTU 0 is never in the pair joined first and ends with code 4.
TEST(TreesNJ, FourOtuTieHoldsOnContinuousDistances) {
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> u(0.01, 1.5);
  for (int rep = 0; rep < 2000; ++rep) {
    start_state(4);
    std::vector<std::vector<double>> m(4, std::vector<double>(4, 0.0));
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) m[i][j] = m[j][i] = u(rng);
    put_distances(m);
    build_nj();
    ASSERT_EQ(branch[4][0], 4) << "rep " << rep << ": " << treetest::branch_rows()[4];
  }
}

// Equal distances everywhere: every pair ties in every cycle, so each
// cycle joins the last pair of the scan. Worked by hand from the steps.
TEST(TreesNJ, EqualDistancesJoinTheLastPairScanned) {
  start_state(5);
  std::vector<std::vector<double>> m(5, std::vector<double>(5, 3.0));
  for (int i = 0; i < 5; ++i) m[i][i] = 0;
  put_distances(m);
  build_nj();
  EXPECT_EQ(treetest::branch_rows(), (std::vector<std::string>{"12333", "21333", "33122", "33312",
                                                               "33321", "33412", "43122"}));
}

// The kept row becomes the plain mean of the two joined rows; d[c1][c2]
// is not taken off.
TEST(TreesNJ, MergedRowIsThePlainMean) {
  start_state(4);
  put_distances({{0, 1, 5, 6}, {1, 0, 7, 8}, {5, 7, 0, 2}, {6, 8, 2, 0}});
  build_nj();
  // (2,3) is joined (ties with (0,1), which is scanned earlier).
  EXPECT_FLOAT_EQ(d[2][0], (5.0f + 6.0f) / 2);
  EXPECT_FLOAT_EQ(d[0][2], (5.0f + 6.0f) / 2);
  EXPECT_FLOAT_EQ(d[2][1], (7.0f + 8.0f) / 2);
  EXPECT_FLOAT_EQ(d[2][3], 1.0f);  // (2 + 0) / 2
  EXPECT_FLOAT_EQ(d[2][2], 1.0f);  // (0 + 2) / 2, k = c1 is not skipped
  EXPECT_FLOAT_EQ(d[0][1], 1.0f);  // the finishing pass merges nothing
}

// On path distances of a tree, NJ returns that tree (as a set of splits).
TEST(TreesNJ, AdditiveMatrixGivesTheTrueTree) {
  std::mt19937 rng(20261222);
  for (int n : {4, 5, 6, 7, 9, 12, 20, 35}) {
    for (int rep = 0; rep < 5; ++rep) {
      treetest::ModelTree t = treetest::random_tree(n, rng);
      start_state(n);
      put_distances(t.dist);
      build_nj();
      std::set<treetest::Split> got;
      for (const auto& s : treetest::splits_of_branch()) got.insert(s);
      std::set<treetest::Split> want;
      for (const auto& [s, l] : t.split_length) want.insert(s);
      EXPECT_EQ(got, want) << "n = " << n << " rep " << rep;
    }
  }
}

// Every row has the codes its kind allows, each marking a non-empty set.
TEST(TreesNJ, RowsKeepTheSideCodeInvariants) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.1, 2.0);
  const int n = 17;
  start_state(n);
  std::vector<std::vector<double>> m(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) m[i][j] = m[j][i] = u(rng);
  put_distances(m);
  build_nj();
  for (int r = 0; r < 2 * n - 3; ++r) {
    int count[5] = {};
    for (int i = 0; i < n; ++i) ++count[branch[r][i]];
    EXPECT_EQ(count[0], 0) << r;
    if (r < n) {
      EXPECT_EQ(branch[r][r], 1);
      EXPECT_EQ(count[1], 1);
      EXPECT_GT(count[2], 0);
      EXPECT_GT(count[3], 0);
      EXPECT_EQ(count[4], 0);
    } else {
      for (int c = 1; c <= 4; ++c) EXPECT_GT(count[c], 0) << r << " code " << c;
    }
  }
}

TEST(TreesNJ, FewerThanFourOtusLeaveBranchAlone) {
  reset_analysis_state();
  number_of_OTU = 3;
  branch = ch_matrix(3, 3);
  d = square_matrix(3);
  grab_NJ();
  EXPECT_EQ(NJ_tree(), 0);
  free_NJ();
  for (const auto& row : branch)
    for (int8_t c : row) EXPECT_EQ(c, 0);
}

// The data's own NJ tree shows its progress line in light red on light grey
// and erases it when done; a bootstrap tree draws nothing.
TEST(TreesNJ, ProgressLineOnlyForTheDataTree) {
  const int col = 11, row = 16;  // column 12, row 17 of the kit
  auto snapshot = [] {
    return std::vector<plat::Cell>(plat::screen(), plat::screen() + plat::kCols * plat::kRows);
  };
  start_state(4);
  put_distances({{0, 1, 5, 5}, {1, 0, 5, 5}, {5, 5, 0, 2}, {5, 5, 2, 0}});
  plat::clear_screen();
  const auto before = snapshot();
  NJTree = 0;
  build_nj();
  const auto after = snapshot();
  for (std::size_t i = 0; i < before.size(); ++i)
    ASSERT_TRUE(before[i].ch == after[i].ch && before[i].attr == after[i].attr);

  put_distances({{0, 1, 5, 5}, {1, 0, 5, 5}, {5, 5, 0, 2}, {5, 5, 2, 0}});
  NJTree = 1;
  Done3 = 0;
  build_nj();
  EXPECT_EQ(Done3, 1);
  for (int c = col; c < col + 65; ++c) {
    EXPECT_EQ(plat::cell(c, row).ch, ' ');
    EXPECT_EQ(plat::cell(c, row).attr, 0x7C) << c;
  }
}

}  // namespace
}  // namespace fen
