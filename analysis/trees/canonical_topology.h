// Canonical form `topo` of the topology in `branch`: one 0/1 row per interior
// branch (OTU 0 always on side 0), rows in ascending order.
#pragma once

#include "analysis/driver/analysis_state.h"

namespace fen {

// 1 done.
int make_topo();
// The same form of the tree in `tree` (n OTUs) made into `canonical`, with
// no global touched; 1 done, 0 fewer than four OTUs.
int make_topo(const ChMatrix& tree, ChMatrix& canonical, int n);
// Batcher's merge-exchange sort of the rows of topo. 1 done.
int sort_topo();
// 1, -1 or 0: rows first and second of topo at their first differing cell.
int compare_partitions(int first, int second);
// Exchanges two rows of topo (the rows, not their cells).
void interchange(int first, int second);
// 1 when topo and topo1 are equal cell by cell.
int are_they_identical();

}  // namespace fen
