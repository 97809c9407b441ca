/*
 * Checks the resampling of sites and the bootstrap tree search against values worked out apart
 * from the program. A fixture of reference random numbers is first compared with the generator;
 * expected_marks then replays the same numbers to find how often each variable column is drawn,
 * and the distance tests turn those counts into the distances that bootstrap_distances should
 * leave in fen::d. The inputs are globals of fen, so a test loads its sequences, sets type, scale
 * and constants, and puts the seed back to -562 before each sample to stay in step with the
 * replay. The last test runs whole batches through look_for_tree and reads the outcome from the
 * screen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/search/bootstrap.h"
#include "analysis/search/search_control.h"
#include "analysis/trees/neighbor_joining.h"
#include "platform/platform.h"
#include "tests/analysis/search_support.h"
#include "tests/analysis/variance_test_data.h"

namespace {

using namespace searchtest;

// ran1_reference.py beside the fixture computes these from the definition.
std::vector<double> reference_values() {
  // A file that cannot be opened gives an empty vector; the size check in
  // GeneratorMatchesTheReference shows this.
  std::ifstream in(std::string(VX_FIXTURES) + "/analysis/search/ran1_seed_minus562.txt");
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

TEST(SearchBootstrap, GeneratorMatchesTheReference) {
  const auto want = reference_values();
  ASSERT_EQ(want.size(), 200u);
  fen::seed = -562;
  for (size_t k = 0; k < want.size(); ++k) {
    ASSERT_EQ(fen::ran1(&fen::seed), want[k]) << "call " << k;
    // A negative seed means start again, so the generator must leave a positive one behind or each
    // call would repeat the first number.
    ASSERT_EQ(fen::seed, 1);
  }
  // A negative argument starts the sequence again.
  fen::seed = -562;
  EXPECT_EQ(fen::ran1(&fen::seed), want[0]);
  // rand_new draws from the same sequence, hence the second reference number, and truncates the
  // product to give 0 to 999.
  EXPECT_EQ(fen::rand_new(1000), static_cast<int>(1000 * want[1]));
}

// The count is the product rounded up, taken in double: 505 * 0.1f is about 50.5 and gives 51,
// while 500 * 0.5f is exactly 250 and gets no extra draw. In float, 500 * 0.1f would round to 50
// and lose one.
TEST(SearchBootstrap, NumberOfDraws) {
  EXPECT_EQ(fen::number_of_draws(500, 0.1f), 51);  // 0.1f is a little above a tenth
  EXPECT_EQ(fen::number_of_draws(505, 0.1f), 51);
  EXPECT_EQ(fen::number_of_draws(500, 1.0f), 500);
  EXPECT_EQ(fen::number_of_draws(500, 0.5f), 250);
  EXPECT_EQ(fen::number_of_draws(7, 15.0f), 105);
}

// Two constant columns, a gap, case differences; L = 12.
const std::vector<std::string> kFive = {"ACGTACGTAAGG", "aCGTTCGAAAGG", "ACG-ACCTGAGG",
                                        "GCGTACGTGAGG", "ATGCACGTAAGG"};

// The draws of one sample worked out here from the reference values.
std::vector<int> expected_marks(const std::vector<double>& v, size_t& next, int P, int L,
                                float scale) {
  // Holds only the P variable columns; draws that fall on constant columns are not recorded, so
  // the marks can add up to less than the number of draws.
  std::vector<int> mark(static_cast<size_t>(P), 0);
  const double wanted = static_cast<double>(L) * scale;
  for (int m = 0; m < wanted; ++m) {
    // The first number decides whether the draw hits a variable column, with chance P / L. A
    // second is used up only on a hit, to choose the column, so the position in v depends on
    // earlier outcomes. Both sides are compared as float, as a borderline value could otherwise
    // fall the other way and shift all later draws.
    const float u = static_cast<float>(v[next++]);
    if (static_cast<float>(static_cast<double>(P) / L) >= u)
      ++mark[static_cast<size_t>(P * v[next++])];
  }
  return mark;
}

TEST(SearchBootstrap, DistancesOfTheSample) {
  const auto v = reference_values();
  vartest::load(kFive);
  const int P = fen::number_of_polysites, L = fen::seq_length, n = 5;
  ASSERT_EQ(P, 7);  // columns 9, 11 and 12 are constant
  // Type 5 has to stay last: every round sets Const to 0.75, and the check after the loop looks
  // for the 1.0 that this type leaves.
  for (int type : {1, 3, 4, 5}) {
    fen::DistanceType = static_cast<int16_t>(type);
    fen::Const = 0.75f;
    fen::Scale = 2.0f;
    fen::seed = -562;
    size_t next = 0;
    const auto mark = expected_marks(v, next, P, L, fen::Scale);
    // Planted so that the zero diagonal checked below must have been written by the call.
    fen::d[0][0] = 5.0f;
    fen::bootstrap_distances();
    EXPECT_TRUE(fen::mark.empty());
    for (int i = 0; i < n; ++i) EXPECT_EQ(fen::d[i][i], 0.0f);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        double p = 0, q = 0;
        for (int s = 0; s < P; ++s) {
          const char a = fen::seq[s][i], b = fen::seq[s][j];
          // Type 4 keeps two sums, p for kind 1 and q for kind 2, and passes over a column where
          // either base is unknown. The other types count such a column as a difference.
          if (type == 4) {
            if (vartest::unknown(a) || vartest::unknown(b)) continue;
            const int k = vartest::kind(a, b);
            (k == 1 ? p : k == 2 ? q : p) += k == 0 ? 0.0 : mark[s];
          } else if (std::toupper(a) != std::toupper(b)) {
            p += mark[s];
          }
        }
        // Divides by all draws, L * Scale = 24, including those on constant columns: marks adding
        // up to 3 give 0.125, which type 3 turns into -0.75 * ln(1 - 0.125 / 0.75), about 0.137.
        p /= L * 2.0;
        q /= L * 2.0;
        // Where the logarithm would have no finite value, the expected distance is 1.0.
        double want;
        if (type == 1)
          want = p;
        else if (type == 4)
          want = 2 * p + q < 1 && 2 * q < 1
                     ? -0.5 * std::log((1 - 2 * p - q) * std::sqrt(1 - 2 * q))
                     : 1.0;
        else {
          const double b = type == 3 ? 0.75 : 1.0;
          want = p / b < 1 ? -b * std::log(1 - p / b) : 1.0;
        }
        EXPECT_NEAR(fen::d[i][j], want, 2e-6) << "type " << type << " pair " << i << j;
        EXPECT_EQ(fen::d[j][i], fen::d[i][j]);
      }
    EXPECT_EQ(fen::seed, 1);
  }
  EXPECT_EQ(fen::Const, 1.0f);  // the gamma correction ran as Poisson
}

// The newer corrections of the sample's proportions: differences for JC69+G
// (gaps compared like any character, as the older single-proportion forms do),
// transitions and transversions of the bases otherwise; base frequencies are
// those of the whole data set.
TEST(SearchBootstrap, DistancesOfTheSampleUnderTheNewerCorrections) {
  const auto v = reference_values();
  vartest::load(kFive);
  const int P = fen::number_of_polysites, L = fen::seq_length, n = 5;
  const std::vector<double> freq = vartest::frequencies(kFive);
  for (int type = 6; type <= 9; ++type) {
    fen::DistanceType = static_cast<int16_t>(type);
    fen::Const = 0.75f;
    fen::Gamma = 0.5f;
    fen::Scale = 2.0f;
    fen::seed = -562;
    size_t next = 0;
    const auto mark = expected_marks(v, next, P, L, fen::Scale);
    fen::bootstrap_distances();
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        double x[3] = {0, 0, 0};
        for (int s = 0; s < P; ++s) {
          const char a = fen::seq[s][i], b = fen::seq[s][j];
          if (type == 6) {
            if (std::toupper(a) != std::toupper(b)) x[0] += mark[s];
          } else if (!vartest::unknown(a) && !vartest::unknown(b)) {
            // The kind, counted from 1, selects the proportion to add to; 0 means no difference.
            const int k = vartest::difference_kind(type, a, b);
            if (k) x[k - 1] += mark[s];
          }
        }
        for (double& p : x) p /= L * 2.0;
        double want = vartest::formula_distance(type, x, 0.5, freq.data());
        if (!std::isfinite(want)) want = 1.0;
        // The tolerance grows with distances above 1, since fen::d holds floats and their rounding
        // is relative.
        EXPECT_NEAR(fen::d[i][j], want, 2e-6 * std::max(1.0, want))
            << "type " << type << " pair " << i << j;
        EXPECT_EQ(fen::d[j][i], fen::d[i][j]);
      }
  }
  EXPECT_EQ(fen::Const, 0.75f);
}

TEST(SearchBootstrap, GapCountsAsADifferenceExceptUnderTwoParameters) {
  // Only OTU 1 differs from the others, by a gap: every draw lands on it.
  vartest::load({"AAAA", "A-AA", "AAAA", "AAAA"});
  ASSERT_EQ(fen::number_of_polysites, 1);
  fen::Scale = 10.0f;
  for (int type : {1, 4}) {
    fen::DistanceType = static_cast<int16_t>(type);
    fen::seed = -562;
    fen::bootstrap_distances();
    const auto v = reference_values();
    size_t next = 0;
    // Forty draws are made, each hitting the single stored column with chance 1/4. Type 1 expects
    // the hits over 40, type 4 expects 0 because the gap is skipped.
    const int drawn = expected_marks(v, next, 1, 4, 10.0f)[0];
    ASSERT_GT(drawn, 0);
    EXPECT_FLOAT_EQ(fen::d[0][1], type == 1 ? drawn / 40.0f : 0.0f);
    EXPECT_EQ(fen::d[0][2], 0.0f);
  }
}

std::string screen_row(int row) {
  std::string s;
  for (int c = 0; c < plat::kCols; ++c) s.push_back(static_cast<char>(plat::cell(c, row).ch));
  return s;
}

TEST(SearchBootstrap, BatchOfKnownTrees) {
  // A strong tree: large samples give its NJ tree again and again.
  Folder dir;
  ASSERT_TRUE(plat::init_script(""));
  vartest::load({"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "AAAAAAAAAACAAAAAAAAAAAAAAAAAAA",
                 "CCCCCCCCCCAAAAAAAAAAAAAAAAAAAA", "CCCCCCCCCCAAAAAAAAAAAAAAAAAAAC",
                 "CCCCCCCCCCGGGGGGGGGGAAAAAAAAAA"});
  fen::names = {"a", "b", "c", "d", "e"};
  fen::Imechko = dir.file("strong.SET");
  fen::DistanceType = 1;
  fen::VarType = 4;
  fen::JobType = 2;
  // The tree of the unsampled data comes first; the batch below finds it again, which shows as a
  // topological distance of 0.
  fen::fill_distances();
  fen::grab_NJ();
  fen::NJ_tree();
  fen::free_NJ();
  fen::ripulitura();

  fen::number_of_replications = 0;
  fen::Done3 = 0;
  EXPECT_EQ(fen::look_for_tree(), 0);
  EXPECT_EQ(fen::Done3, 0);  // no progress line at all

  // Numbering goes on from the 1000 replications already done, so the last is 1003 of 1003. With
  // 30 sites and a scale of 15 each sample has 450 draws, enough to keep the tree the same.
  fen::number_of_replications = 3;
  fen::done_replications = 1000;
  fen::Scale = 15.0f;
  fen::seed = -562;
  EXPECT_EQ(fen::look_for_tree(), 0);
  EXPECT_EQ(fen::Dt, 0);
  EXPECT_NE(screen_row(8).find(" Studying tree with topological distance 0"), std::string::npos);
  EXPECT_NE(screen_row(9).find(" We already have it in our list!"), std::string::npos);
  EXPECT_NE(screen_row(16).find("  Replication #1003 out of 1003"), std::string::npos);

  // A scripted Esc confirmed with y breaks off the batch, which is told apart from a finished one
  // by the result 2.
  ASSERT_TRUE(plat::init_script("!2:Esc y"));
  EXPECT_EQ(fen::look_for_tree(), 2);
}

}  // namespace
