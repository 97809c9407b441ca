// The judgement of one candidate tree of the search against the temporary
// ME tree: difference in S, catalogue, counters, status lines, the test of
// job 4 and the candidate reports.
#pragma once

namespace fen {

// 1 when the tree in branch has a smaller S than the temporary ME tree
// (nothing else done then), else 0. 3 when the scratch file of the job
// could not be read: a warning box has been shown and the search is to end.
int study_this_tree();

// Job 4's tests still waiting for their sums (waiting_tests.h) finished in
// order: always, or only when a key test could see the screen.
void settle_waiting_tests();
void settle_tests_before_key_test();

// 1 when the study of a rearranged tree that its quick D shows clearly
// worse reads nothing of branch: no job 4 test, no catalogue entry for
// distance `dt` (set_candidate_delta then gives it its D).
int screened_trees_leave_branch(int dt);

// 1 when, moreover, such studies may be counted together by
// count_screened_trees: no status line with each D (jobs 2 and 3).
int screened_trees_countable(int dt);

// What `count` studies of such trees leave behind (the last one's quick D
// in D), except the examined-trees line: it is written by
// show_screened_trees, before anything can look at the screen.
void count_screened_trees(int count, double last_D);
void show_screened_trees();

}  // namespace fen
