// The judgement of one candidate tree of the search against the temporary
// ME tree: difference in S, catalogue, counters, status lines, the test of
// job 4 and the candidate reports.
#pragma once

namespace fen {

// 1 when the tree in branch has a smaller S than the temporary ME tree
// (nothing else done then), else 0. 3 when the scratch file of the job
// could not be read: a warning box has been shown and the search is to end.
int study_this_tree();

}  // namespace fen
