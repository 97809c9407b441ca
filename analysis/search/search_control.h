// The search for the minimum-evolution tree: strategy, starting tree, the
// loop of neighbourhoods and bootstrap batches, and its helpers.
#pragma once

namespace fen {

int search_for_ME();
// Adopts the tree in branch as the temporary ME tree. 1 done; 0 when the
// user interrupted its report (nothing is adopted, the search must end).
int ripulitura();
// Deletes the topology catalogue files of the data set.
int kill_the_witnesses();
// 1 the user pressed Escape and confirmed the interruption, else 0.
int postoi();
// Job 5: the report of the last saved ME tree.
int last_ME();

}  // namespace fen
