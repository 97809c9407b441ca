#include "analysis/search/candidate_evaluation.h"

#include <cmath>
#include <utility>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_values.h"
#include "analysis/driver/screen_text.h"
#include "analysis/search/difference_coefficients.h"
#include "analysis/search/difference_test.h"
#include "analysis/search/incremental_s.h"
#include "analysis/search/neighbourhoods.h"
#include "analysis/search/topology_catalogue.h"
#include "analysis/search/waiting_tests.h"
#include "analysis/trees/canonical_topology.h"
#include "analysis/trees/least_squares.h"
#include "analysis/trees/tree_report.h"
#include "analysis/variance/covariance.h"
#include "analysis/variance/covariance_in_memory.h"
#include "platform/platform.h"
#include "platform/thread_pool.h"
#include "uikit/screen_frame.h"

namespace fen {

namespace {

void upper_window() {
  if (Done2) return;
  kit::txt_scre(2, 8, 76, 12, " ", 59, 1, 63);
  Done2 = 1;
}

// 1 when the candidate got a catalogue entry (topo then holds its topology).
int catalogue_entry() {
  if ((Dt == 2 || Dt == 4) && Save_2_4 == 0) return 0;
  if (Dt == 2 && Dt_2_Done == 1) return 0;
  if (Dt == 4 && Dt_4_Done == 1) return 0;
  make_topo();
  store_topo(Dt);
  return 1;
}

void examined_line_for(int32_t examined) {
  lower_status_window();
  write_at(9, 15, kWhite, kLightGray, "%s", Blank);
  if (examined == 1)
    write_at(9, 15, kWhite, kLightGray, "  Finished studying of the temporary ME tree        ");
  else
    write_at(9, 15, kWhite, kLightGray,
             " %ld trees around the temporary ME tree has been tested   ",
             static_cast<long>(examined));
}

// The examined-trees line of the last of the studies counted, not yet written.
int32_t screened_line = 0;

void examined_trees_line() {
  screened_line = 0;
  examined_line_for(number_of_examined_trees);
  ++number_of_examined_trees;
}

void untested_status_lines() {
  upper_window();
  write_at(4, 9, kLightCyan, kCyan, Study_tree, Dt);
  const std::string line =
      " Difference in S values: " + fixed_6(D) + ",  S(T) = " + fixed_6(S_ME) + "       ";
  write_at(4, 10, kLightCyan, kCyan, "%s", line.c_str());
  lower_status_window();
  if (number_of_saved_trees == 1)
    write_at(14, 16, kWhite, kLightGray, "  First ME tree was saved               ");
  else
    write_at(14, 16, kWhite, kLightGray, "  %ld trees were saved so far           ",
             static_cast<long>(number_of_saved_trees));
}

void candidate_report(int& topo_built) {
  if (!topo_built) {
    make_topo();
    topo_built = 1;
  }
  save_detailed_tree();
}

void rejected_lines() {
  lower_status_window();
  write_at(9, 15, kWhite, kLightGray, "%s", Blank);
  if (number_of_examined_trees == 1)
    write_at(9, 15, kWhite, kLightGray, " 1 topology was tested ");
  else
    write_at(9, 15, kWhite, kLightGray, " %ld different topologies were tested ",
             static_cast<long>(number_of_examined_trees - 1));
  write_at(4, 11, kLightCyan, kCyan, "%s", Blank);
  write_at(4, 11, kLightCyan, kCyan, " This topology can be rejected! ");
}

void good_candidate_lines() {
  ++number_of_good_trees;
  write_at(4, 11, kLightCyan, kCyan, " This topology is a good candidate!       ");
  lower_status_window();
  write_at(10, 16, kWhite, kLightGray, "%s", Blank);
  if (number_of_good_trees == 2)
    write_at(10, 16, kWhite, kLightGray, " 1 topology was found to be a good candidate ");
  else
    write_at(10, 16, kWhite, kLightGray, " %ld topologies were found to be good candidates ",
             static_cast<long>(number_of_good_trees - 1));
}

}  // namespace

int screened_trees_leave_branch(int dt) {
  if (JobType == 4 || !Done3) return 0;
  if ((dt == 2 || dt == 4) && Save_2_4 == 0) return 1;
  if (dt == 2 && Dt_2_Done == 1) return 1;
  if (dt == 4 && Dt_4_Done == 1) return 1;
  return 0;
}

int screened_trees_countable(int dt) {
  return JobType != 2 && JobType != 3 && screened_trees_leave_branch(dt);
}

void count_screened_trees(int count, double last_D) {
  if (count <= 0) return;
  D = static_cast<float>(last_D);
  sD = 0.0f;
  // Each study writes the line over the same blanks: only the last shows.
  screened_line = number_of_examined_trees + count - 1;
  number_of_examined_trees += count;
}

void show_screened_trees() {
  if (screened_line == 0) return;
  examined_line_for(screened_line);
  screened_line = 0;
}

namespace {

// What a study does once D and sD are had: catalogue entry, status lines,
// job 4's test and its reports.
void finish_study(int got) {
  int topo_built = catalogue_entry();
  examined_trees_line();

  if (JobType == kJobQuickSearch || JobType == kJobSearch) {
    untested_status_lines();
    return;
  }
  if (JobType != kJobAlternatives) return;

  // A D that cannot be tested is never held against the candidate.
  D_untested = got == kDifferenceSaturated ? 1 : 0;
  Prob = D_untested ? 0.0f : difference_confidence(D, sD);

  upper_window();
  write_at(4, 9, kLightCyan, kCyan, Study_tree, Dt);
  if (D_untested)
    write_at(4, 10, kLightCyan, kCyan,
             " Difference in S values: %f \xF1 ? (not tested),  S(T) = %f ", D, S_ME);
  else
    write_at(4, 10, kLightCyan, kCyan, " Difference in S values: %f \xF1 %f (%4.0f%%),  S(T) = %f ",
             D, sD, 100.0 * Prob, S_ME);
  if (SaveTree == kSaveEveryTree) candidate_report(topo_built);

  if (!D_untested && is_significant(Prob, Significance)) {
    rejected_lines();
  } else {
    good_candidate_lines();
    if (SaveTree == kSaveGoodTrees) candidate_report(topo_built);
  }
  D_untested = 0;
}

// Between a waiting test's study and its settling the pass writes only its
// progress line (and makes candidates in branch): the settling puts back the
// line and the rows of its own study, then the pass's.
void settle_oldest_test() {
  WaitingTest t = take_oldest_test();
  const int32_t done_now = Total_done;
  const int16_t dt_now = Dt;
  if (t.done != done_now) {
    Total_done = t.done;
    show_progress_line();
  }
  std::swap(branch, t.tree);
  Dt = t.dt;
  D = t.D;
  sD = t.saturated || !(t.form > 0.0) ? 0.0f : static_cast<float>(std::sqrt(t.form));
  finish_study(t.saturated ? kDifferenceSaturated : kDifferenceTested);
  std::swap(branch, t.tree);
  Dt = dt_now;
  if (t.done != done_now) {
    Total_done = done_now;
    show_progress_line();
  }
}

// 1 when job 4's test of the candidate in branch may wait for its sum: a
// pass on more than one thread, the windows drawn, the form from memory.
int test_can_wait() {
  return JobType == kJobAlternatives && tests_may_wait() && plat::thread_count() > 1 && Done2 &&
                 Done3 && full_form_from_memory()
             ? 1
             : 0;
}

// The study of job 4 whose test waits. The candidate's D decides at once
// (an adoption settles every test before it); its sD is summed on the pool.
int study_with_waiting_test() {
  if (waiting_tests() >= waiting_capacity()) settle_oldest_test();
  take_candidate_delta();
  if (!coefficients_of_D_by_groups()) difference_over_every_row();
  if (difference_and_sd(false) == kDifferenceBetter) {
    if (waiting_tests() > 0) {
      // The adopted tree's coefficients and D stay as its study leaves them.
      const float better_D = D;
      const FMatrix upper = l_y;
      settle_waiting_tests();
      l_y = upper;
      D = better_D;
      sD = 0.0f;
    }
    return 1;
  }
  WaitingTest t;
  t.D = D;
  t.dt = Dt;
  t.done = Total_done;
  t.saturated = weight_on_saturated_pair() != 0;
  t.tree = branch;
  PairCoefficients c;
  if (!t.saturated) nonzero_coefficients(c);
  wait_test(std::move(t), c);
  return 0;
}

}  // namespace

void settle_waiting_tests() {
  while (waiting_tests() > 0) settle_oldest_test();
}

void settle_tests_before_key_test() {
  if (waiting_tests() > 0 && (plat::interrupt_signal() || plat::key_test_may_see()))
    settle_waiting_tests();
}

int study_this_tree() {
  if (test_can_wait()) return study_with_waiting_test();
  settle_waiting_tests();
  // A rearranged tree clearly not better needs no coefficients: its D comes
  // from the averages of the ME tree. Job 4's test, bootstrap trees and any
  // candidate near or below 0 are decided from the coefficients.
  int got;
  if (JobType != kJobAlternatives && candidate_clearly_worse()) {
    D = static_cast<float>(take_candidate_delta());
    sD = 0.0f;
    got = kDifferenceTested;
  } else {
    take_candidate_delta();
    if (!coefficients_of_D_by_groups()) difference_over_every_row();
    // Only the test of job 4 needs sD; the other searches never read the file.
    got = difference_and_sd(JobType == kJobAlternatives);
  }
  if (got == kDifferenceBetter) return 1;
  if (got == kDifferenceNoFile) {
    warn_covariance_file();
    return 3;
  }
  finish_study(got);
  return 0;
}

}  // namespace fen
