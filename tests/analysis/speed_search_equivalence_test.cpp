// The distance-2 and distance-4 search run with the averages of the ME tree
// (candidates screened by their quick D) and without them (every candidate
// by its coefficients) adopts the same trees in the same order and ends at
// the same ME tree.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/search/incremental_s.h"
#include "analysis/search/neighbourhoods.h"
#include "analysis/trees/least_squares.h"
#include "platform/platform.h"
#include "tests/analysis/search_support.h"

namespace fen {
namespace {

using Matrix = std::vector<std::vector<double>>;

Matrix planar(int n, std::mt19937& rng) {
  return searchtest::planar_distances(n, rng, 0.9, 1.1);
}

void adopt(bool quick) {
  recompute_y_vector();
  const int n = number_of_OTU;
  double S = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) S += static_cast<double>(l_y[i][j]) * d[j][i];
  S_ME = static_cast<float>(S);
  if (quick)
    adopt_ME_averages();
  else
    drop_ME_averages();
  Dt_2_Done = Dt_4_Done = 0;
  number_of_examined_trees = number_of_good_trees = 1;
}

// Every tree adopted from the NJ tree on, as the rows of branch.
std::vector<ChMatrix> trajectory(const Matrix& m, bool quick) {
  EXPECT_TRUE(plat::init_script(""));
  searchtest::start_at_nj(m);
  JobType = 2;
  OnlyMatrix = 1;
  Save_2_4 = 0;
  adopt(quick);
  std::vector<ChMatrix> adopted{branch};
  for (int guard = 0; guard < 500; ++guard) {
    int r = look_for_dt_2();
    if (r == 0) r = look_for_dt_4();
    EXPECT_NE(r, 2);
    if (r != 1) break;
    adopted.push_back(branch);
    adopt(quick);
  }
  drop_ME_averages();
  return adopted;
}

TEST(SpeedSearchEquivalence, SameTreesAdoptedWithAndWithoutTheAverages) {
  std::mt19937 rng(2026);
  std::size_t adoptions = 0;
  for (int n : {8, 14, 22, 30}) {
    Matrix m = planar(n, rng);
    const auto direct = trajectory(m, false);
    const auto quick = trajectory(m, true);
    adoptions += direct.size() - 1;
    EXPECT_EQ(quick, direct) << "n = " << n;
    // Identical sequences: candidates of equal S are decided the direct way.
    for (int k = 0; k < n; ++k) m[1][k] = m[k][1] = m[0][k];
    m[0][1] = m[1][0] = m[1][1] = 0.0;
    EXPECT_EQ(trajectory(m, true), trajectory(m, false)) << "n = " << n << " with a copy";
  }
  // The searches did move: most NJ trees here are not the ME tree.
  EXPECT_GT(adoptions, 10u);
}

}  // namespace
}  // namespace fen
