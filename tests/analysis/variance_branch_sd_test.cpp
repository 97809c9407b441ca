#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/least_squares.h"
#include "analysis/variance/branch_sd.h"
#include "analysis/variance/covariance.h"
#include "platform/platform.h"
#include "tests/analysis/topology_test_trees.h"
#include "tests/analysis/variance_test_data.h"
#include "tests/support/scratch_file_name.h"

namespace {

using vartest::naive_cov;

// Single changes and shared ones: the interior branches get their length
// (and variance) only from the sites that two or more OTUs share.
const std::vector<std::string> kSix = {"ACGTACGTACGTAACCGGTTACGTACGTAAGCTTAGCATGGCATTACGAAGGCT",
                                       "ACGTACGAACGTAACCGGTTACGTTCGTAAGCTTAGCATGGCATTACGAAGGCT",
                                       "ACGTGCGTACCTAACCGG-TACGTACGTAAGCTAAGCATGGCTTTACGCCGGCC",
                                       "ACTTACGTACGTAGCCGGTTACGCACGTAAGNTTAGCATGCCATTACGCCTTCC",
                                       "ACGTACGTATGTAACCGGTTACGTACGAAAGCTTAGCGTGGCATTAGGCCTTAT",
                                       "GCGTACGTACGTAACCAGTTACGTACGTCAGCTTAGCATGGCATAACGCCTTAT"};
constexpr int kBranches = 9;

class VarianceBranchSd : public ::testing::Test {
 protected:
  vartest::Folder dir;
  vxtest::ScratchFileName scratch;
  void SetUp() override {
    scratch.point((dir.path / "fenlak.tmp").string());
    vartest::load(kSix);
    fen::DistanceType = 3;
    fen::Const = 0.75f;
    vartest::jc_distances(kSix);
    topotest::set_branch(topotest::caterpillar6(), topotest::plain(topotest::caterpillar6()));
  }

  // Le and Sd of every branch under one variance mode, as the report writer asks.
  void run(int16_t var_type, std::vector<float>& le, std::vector<float>& sd) {
    fen::VarType = var_type;
    ASSERT_EQ(fen::save_covariance(), 1);
    fen::Le = fen::f_vector(kBranches);
    fen::Sd = fen::f_vector(kBranches);
    ASSERT_EQ(var_type == 3 ? fen::l_and_sdl_for_large_tree() : fen::l_and_sdl_from_file(), 1);
    EXPECT_EQ(fen::ComputeBranches, 0);
    le = fen::Le;
    sd = fen::Sd;
  }

  // Standard error of branch b from every ordered pair of pairs (full) or
  // from the variances alone, with the formulas' covariances.
  double expected_sd(int b, bool full) {
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < 6; ++i)
      for (int j = i + 1; j < 6; ++j) pairs.push_back({i, j});
    double s = 0;
    for (auto [i, j] : pairs)
      for (auto [k, l] : pairs) {
        if (!full && (i != k || j != l)) continue;
        s += double(fen::coeff(i, j, b)) * fen::coeff(k, l, b) *
             naive_cov(kSix, 3, 0.75, 1, i, j, k, l);
      }
    return s > 0 ? std::sqrt(s) : 0;
  }
};

TEST_F(VarianceBranchSd, ModesAgreeWhereTheyShould) {
  std::vector<float> le1, sd1, le2, sd2, le3, sd3, le4, sd4;
  run(2, le2, sd2);
  run(3, le3, sd3);
  run(1, le1, sd1);
  run(4, le4, sd4);
  bool rough_differs = false;
  for (int b = 0; b < kBranches; ++b) {
    SCOPED_TRACE("branch " + std::to_string(b + 1));
    // The length itself: sum of coefficient times distance.
    double length = 0;
    for (int i = 0; i < 6; ++i)
      for (int j = i + 1; j < 6; ++j) length += double(fen::coeff(i, j, b)) * fen::d[i][j];
    EXPECT_NEAR(le2[b], length, 1e-6);
    EXPECT_FLOAT_EQ(le1[b], le2[b]);
    EXPECT_FLOAT_EQ(le4[b], le2[b]);
    EXPECT_NEAR(le3[b], le2[b], 1e-6);

    EXPECT_NEAR(sd2[b], expected_sd(b, true), 1e-5 * expected_sd(b, true));
    EXPECT_NEAR(sd3[b], sd2[b], 1e-4 * sd2[b]);  // same quadratic form, stored vs double values
    EXPECT_NEAR(sd1[b], expected_sd(b, false), 1e-5 * expected_sd(b, false));
    EXPECT_GT(sd2[b], 0.0f);
    if (std::fabs(sd1[b] - sd2[b]) > 1e-4 * sd2[b]) rough_differs = true;
    EXPECT_EQ(sd4[b], 0.0f);
  }
  EXPECT_TRUE(rough_differs);
}

// Under the newer corrections too, the file and the on-demand method give
// the standard errors of the full quadratic form.
TEST_F(VarianceBranchSd, NewerCorrectionsAgreeInFileAndOnDemand) {
  for (int type = 6; type <= 9; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    fen::DistanceType = static_cast<int16_t>(type);
    fen::Gamma = 0.5f;
    std::vector<float> le2, sd2, le3, sd3;
    run(2, le2, sd2);
    run(3, le3, sd3);
    for (int b = 0; b < kBranches; ++b) {
      double s = 0;
      for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
          for (int k = 0; k < 6; ++k)
            for (int l = k + 1; l < 6; ++l)
              s += double(fen::coeff(i, j, b)) * fen::coeff(k, l, b) *
                   vartest::naive_cov_derivatives(kSix, type, 0.5, i, j, k, l);
      ASSERT_GT(s, 0.0) << b;
      EXPECT_NEAR(sd2[b], std::sqrt(s), 1e-5 * std::sqrt(s)) << b;
      EXPECT_NEAR(sd3[b], sd2[b], 1e-4 * sd2[b]) << b;
    }
  }
}

TEST_F(VarianceBranchSd, StatusLinesOfTheFileMethod) {
  std::vector<float> le, sd;
  fen::Done2 = 0;
  run(2, le, sd);
  EXPECT_EQ(fen::Done2, 1);
  // The counter line is blanked at the end (20 cells from column 41, row 11).
  for (int c = 40; c < 60; ++c) EXPECT_EQ(plat::cell(c, 10).ch, ' ') << c;
  EXPECT_EQ(fen::Done3, 1);  // drawn for the "Computing and saving" line
}

// OTUs 4 and 5 form a cherry; with their pair flagged, the two external
// branches and the interior branch that separates 4 from 5 on its far end
// (the only rows where the pair's codes differ) have no standard error, in
// both the file and the on-demand method; the rest are unaffected.
TEST_F(VarianceBranchSd, SaturatedPairMakesOnlyItsBranchesUnknown) {
  std::vector<float> le2, sd2, le3, sd3, before2, dummy;
  run(2, dummy, before2);
  fen::saturated[4][5] = fen::saturated[5][4] = 1;
  run(2, le2, sd2);
  run(3, le3, sd3);
  for (int b = 0; b < kBranches; ++b) {
    const bool unknown = b == 4 || b == 5 || b == 8;
    EXPECT_EQ(fen::branch_not_estimable(b), unknown ? 1 : 0) << b;
    if (unknown) {
      EXPECT_EQ(sd2[b], 0.0f) << b;
      EXPECT_EQ(sd3[b], 0.0f) << b;
    } else {
      EXPECT_FLOAT_EQ(sd2[b], before2[b]) << b;
      EXPECT_NEAR(sd3[b], before2[b], 1e-4 * before2[b]) << b;
    }
  }
}

TEST_F(VarianceBranchSd, MissingFileGivesLengthsButNoErrors) {
  fen::VarType = 2;
  ASSERT_EQ(fen::save_covariance(), 1);
  vartest::fs::remove(fen::covariance_file);
  fen::Le = fen::f_vector(kBranches);
  fen::Sd = fen::f_vector(kBranches);
  EXPECT_EQ(fen::l_and_sdl_from_file(), 0);
  EXPECT_EQ(fen::ComputeBranches, 0);
  for (int b = 0; b < kBranches; ++b) {
    EXPECT_EQ(fen::Sd[b], 0.0f);
    double length = 0;
    for (int i = 0; i < 6; ++i)
      for (int j = i + 1; j < 6; ++j) length += double(fen::coeff(i, j, b)) * fen::d[i][j];
    EXPECT_NEAR(fen::Le[b], length, 1e-6);
  }
}

}  // namespace
