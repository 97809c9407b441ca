// Every test starts from the programs' start state, whatever ran before it in
// this process: the suites pass in any order (CI runs them shuffled).
#include <gtest/gtest.h>

#include "platform/platform.h"
#ifdef VX_RESET_ANALYSIS
#include "analysis/driver/analysis_state.h"
#endif

namespace {

class ResetBetweenTests : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    plat::reset_for_tests();
#ifdef VX_RESET_ANALYSIS
    fen::reset_analysis_state();
#endif
  }
};

const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBetweenTests);
  return true;
}();

}  // namespace
