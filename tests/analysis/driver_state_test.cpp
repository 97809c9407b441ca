/*
 * Checks the normal table with the confidence level read from it, then the life cycle of the
 * global analysis state. That state is shared by every test in the process, so the tests that
 * allocate begin with a reset. The number of OTUs and the names are set after the reset and before
 * allocate(), because the reset clears them and the array shapes follow the count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/job_flow.h"
#include "analysis/search/bootstrap_support.h"
#include "analysis/trees/tree_report.h"

namespace fen {
namespace {

TEST(AnalysisState, NormalTableAgainstPublishedValues) {
  // Printed tables of the standard normal distribution, four decimals.
  struct Known {
    int k;
    float phi;
  };
  // k is z in hundredths: 196 is z = 1.96. Entries 0 and 349 are the two ends of the range the
  // loop below walks.
  const Known known[] = {{0, 0.5f},      {100, 0.8413f}, {164, 0.9495f}, {196, 0.9750f},
                         {200, 0.9772f}, {258, 0.9951f}, {300, 0.9987f}, {349, 0.9998f}};
  for (const auto& v : known) {
    EXPECT_FLOAT_EQ(PP[v.k], v.phi) << "Phi(" << v.k / 100.0 << ")";
    EXPECT_FLOAT_EQ(T[v.k], v.k / 100.0f);
  }
  // Neighbours far out in the tail round to the same four decimals, so equal entries must pass.
  for (int k = 1; k < 350; ++k) EXPECT_GE(PP[k], PP[k - 1]);
}

TEST(AnalysisState, ConfidenceLevelTakesTheLargestZNotAbove) {
  struct Case {
    double z;
    float level;
  };
  // The level is two-sided, 2 (Phi(|z|) - 0.5), and z is cut to hundredths, not rounded: 1.9599
  // uses entry 195 (0.9744), and 0.004 uses entry 0. Beyond the table the last entry holds, so 50
  // gives the same as 3.49. NaN gives 0.
  const Case cases[] = {
      {1.96, 2 * (0.9750f - 0.5f)},
      {-1.96, 2 * (0.9750f - 0.5f)},
      {1.9599, 2 * (0.9744f - 0.5f)},
      {0.0, 0.0f},
      {0.004, 0.0f},
      {3.49, 2 * (0.9998f - 0.5f)},
      {50.0, 2 * (0.9998f - 0.5f)},
      {1.0, 2 * (0.8413f - 0.5f)},
      {std::nan(""), 0.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(confidence_level(c.z), c.level) << c.z;
}

TEST(AnalysisState, AllocateShapesForFourOTUsAndDeallocate) {
  reset_analysis_state();
  number_of_OTU = 4;
  names.assign(4, "n");
  allocate();
  // An unrooted binary tree of n OTUs has 2n - 3 branches, 5 for four OTUs; each row has one entry
  // per OTU.
  EXPECT_EQ(branch.size(), 5u);
  EXPECT_EQ(branch[4].size(), 4u);
  EXPECT_EQ(topo.size(), 1u);
  EXPECT_EQ(topo1.size(), 1u);
  EXPECT_EQ(with_whom.size(), 8u);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(l_y.size(), 4u);
  ASSERT_EQ(saturated.size(), 4u);
  EXPECT_EQ(saturated[3].size(), 4u);
  for (const auto& row : d)
    for (float v : row) EXPECT_EQ(v, 0.0f);
  deallocate();
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(branch.empty());
  EXPECT_TRUE(d.empty());
  EXPECT_TRUE(saturated.empty());
}

// What a run leaves behind, in the state and in the modules around it, is
// gone after the reset; the two values that do not start at zero are back.
TEST(AnalysisState, ResetUndoesARun) {
  reset_analysis_state();
  number_of_OTU = 7;
  names.assign(7, "n");
  allocate();
  // Each value set from here on differs from the one expected after the reset, so a field the
  // reset leaves out fails below.
  base_count[2] = 5;
  seed = 17;
  number_of_replications = 5000;
  VarType = 2;
  number_of_saved_trees = 12;
  POS = std::tmpfile();
  TOP = std::tmpfile();
  ASSERT_TRUE(POS && TOP);
  KeepReports = true;
  ForcedVarType = 3;
  support_replications = 10000;
  SupportSeed = 9;
  report_written = [](const std::string&) {};

  reset_analysis_state();
  EXPECT_EQ(number_of_OTU, 0);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(branch.empty());
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(base_count[2], 0);
  EXPECT_EQ(seed, -562);
  EXPECT_EQ(number_of_replications, 1000);
  EXPECT_EQ(VarType, 0);
  EXPECT_EQ(number_of_saved_trees, 0);
  EXPECT_EQ(POS, nullptr);
  EXPECT_EQ(TOP, nullptr);
  EXPECT_FALSE(KeepReports);
  EXPECT_EQ(ForcedVarType, 0);
  EXPECT_EQ(support_replications, 1000);
  EXPECT_EQ(SupportSeed, 0);
  EXPECT_EQ(report_written, nullptr);
}

}  // namespace
}  // namespace fen
