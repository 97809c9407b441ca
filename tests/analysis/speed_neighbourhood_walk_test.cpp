// The distance-2 and distance-4 passes followed on their labels (candidates
// screened in blocks on the threads, rows written only when needed) leave
// after every pass what the step-by-step passes leave: the result, every
// row of branch, the counters, D, the code table and the whole screen,
// along a search that adopts every better tree, on 1, 2, 3 and all threads,
// in the matrix path and in the search without the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/search/incremental_s.h"
#include "analysis/search/neighbourhood_walk.h"
#include "analysis/search/neighbourhoods.h"
#include "analysis/trees/least_squares.h"
#include "platform/platform.h"
#include "platform/thread_pool.h"
#include "tests/analysis/search_support.h"

namespace fen {
namespace {

using Matrix = std::vector<std::vector<double>>;

// Noisy planar distances: NJ is seldom the ME tree, so the search moves.
Matrix planar(int n, std::mt19937& rng) {
  return searchtest::planar_distances(n, rng, 0.8, 1.2);
}

// Small whole numbers: many candidates of equal S, D exactly 0.
Matrix ties(int n, std::mt19937& rng) {
  std::uniform_int_distribution<int> v(1, 4);
  Matrix m(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) m[i][j] = m[j][i] = v(rng);
  return m;
}

struct AfterPass {
  int result = 0;
  ChMatrix rows;
  int32_t examined = 0, done = 0;
  uint32_t D_bits = 0;
  const int8_t* table = nullptr;
  std::size_t five_size = 0;
  std::vector<uint8_t> screen;
  bool operator==(const AfterPass&) const = default;
};

AfterPass after(int result) {
  AfterPass a;
  a.result = result;
  a.rows = branch;
  a.examined = number_of_examined_trees;
  a.done = Total_done;
  std::memcpy(&a.D_bits, &D, sizeof a.D_bits);
  a.table = cases;
  a.five_size = five.size();
  for (int r = 0; r < plat::kRows; ++r)
    for (int c = 0; c < plat::kCols; ++c) {
      a.screen.push_back(plat::cell(c, r).ch);
      a.screen.push_back(plat::cell(c, r).attr);
    }
  return a;
}

void adopt() {
  recompute_y_vector();
  const int n = number_of_OTU;
  double S = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) S += static_cast<double>(l_y[i][j]) * d[j][i];
  S_ME = static_cast<float>(S);
  adopt_ME_averages();
  Dt_2_Done = Dt_4_Done = 0;
  number_of_examined_trees = number_of_good_trees = 1;
}

// Every pass of the matrix path's search from the NJ tree to the end.
std::vector<AfterPass> search(const Matrix& m, const WalkTesting& how, int threads, int job = 0) {
  EXPECT_TRUE(plat::init_script(""));
  plat::set_thread_count(threads);
  walk_testing = how;
  const int n = static_cast<int>(m.size());
  searchtest::start_at_nj(m);
  JobType = static_cast<int16_t>(job);
  OnlyMatrix = 1;
  Save_2_4 = 0;
  Done2 = 1;
  adopt();
  std::vector<AfterPass> passes;
  for (int guard = 0; guard < 400; ++guard) {
    int r = look_for_dt_2();
    passes.push_back(after(r));
    if (r == 0) {
      r = look_for_dt_4();
      passes.push_back(after(r));
    }
    if (r != 1) break;
    adopt();
  }
  drop_ME_averages();
  EXPECT_EQ(walk_testing.mispredicted, 0) << n << " OTUs";
  walk_testing = WalkTesting{};
  plat::set_thread_count(0);
  return passes;
}

void expect_same(const std::vector<AfterPass>& walked, const std::vector<AfterPass>& plain,
                 const std::string& what) {
  ASSERT_EQ(walked.size(), plain.size()) << what;
  for (std::size_t k = 0; k < plain.size(); ++k) {
    EXPECT_EQ(walked[k].result, plain[k].result) << what << ", pass " << k;
    EXPECT_TRUE(walked[k].rows == plain[k].rows) << what << ", rows after pass " << k;
    EXPECT_EQ(walked[k].examined, plain[k].examined) << what << ", pass " << k;
    EXPECT_EQ(walked[k].done, plain[k].done) << what << ", pass " << k;
    EXPECT_EQ(walked[k].D_bits, plain[k].D_bits) << what << ", pass " << k;
    EXPECT_EQ(walked[k].table, plain[k].table) << what << ", pass " << k;
    EXPECT_EQ(walked[k].five_size, plain[k].five_size) << what << ", pass " << k;
    EXPECT_TRUE(walked[k].screen == plain[k].screen) << what << ", screen after pass " << k;
  }
}

TEST(SpeedNeighbourhoodWalk, EveryPassLeavesWhatTheStepByStepPassLeaves) {
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::mt19937 rng(1612);
  WalkTesting plain;
  plain.off = true;
  // Every candidate made step by step inside the walk: its labels must
  // come back as the walk expects them, pair after pair.
  WalkTesting all_open;
  all_open.move_margin = true;
  all_open.margin = std::numeric_limits<double>::infinity();
  std::size_t passes = 0;
  for (int n : {5, 6, 7, 12, 31, 70}) {
    for (const Matrix& m : {planar(n, rng), ties(n, rng)}) {
      const auto step_by_step = search(m, plain, 1);
      passes += step_by_step.size();
      const std::string what = std::to_string(n) + " OTUs";
      for (int threads : {1, 2, 3, all})
        expect_same(search(m, WalkTesting{}, threads), step_by_step,
                    what + ", " + std::to_string(threads) + " threads");
      expect_same(search(m, all_open, 2), step_by_step, what + ", every candidate open");
      // Some candidates open, most not: walked and stepped pairs mixed.
      WalkTesting some_open;
      some_open.move_margin = true;
      some_open.margin = 0.002 * S_ME;
      expect_same(search(m, some_open, 3), step_by_step, what + ", some candidates open");
    }
  }
  EXPECT_GT(passes, 40u);  // the searches moved
}

// The search without the test (job 2) writes each screened tree's D on the
// screen: the walk studies them one by one, with the same lines.
TEST(SpeedNeighbourhoodWalk, OneByOneWhereEachDIsShown) {
  std::mt19937 rng(1613);
  WalkTesting plain;
  plain.off = true;
  for (int n : {6, 12, 31}) {
    for (const Matrix& m : {planar(n, rng), ties(n, rng)}) {
      const auto step_by_step = search(m, plain, 1, 2);
      const std::string what = std::to_string(n) + " OTUs, job 2";
      for (int threads : {1, 3})
        expect_same(search(m, WalkTesting{}, threads, 2), step_by_step, what);
    }
  }
}

}  // namespace
}  // namespace fen
