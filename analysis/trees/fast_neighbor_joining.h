// Neighbor-joining for large data sets: the same joins, the same side codes
// in branch and the same merged values left in d as the step-by-step
// construction, at a fraction of its cost.
//
// The criterion S = (r - 2) d[j][k] - rowsum[j] - rowsum[k] is decided
// exactly: the row sums are held as exact fixed-point integers, so they can
// be updated after each join instead of recomputed (the update is exact, the
// joins cannot drift), and pairs whose S are equal as numbers tie for real.
// That is what the tie rule needs: the two complementary pairs of the last
// four rows always tie, as do the rows of identical sequences. A quick scan
// in double precision over a compact copy of the active rows finds the few
// pairs that can be the smallest; only those are decided exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/driver/analysis_state.h"

namespace fen {

// Drop-in for NJ_tree, between grab_NJ and free_NJ: fills every row of
// branch from d, leaves d changed as NJ_tree does, shows the progress line
// when NJTree is 1. 1 done, 0 when there are fewer than four OTUs.
int fast_NJ_tree();
// The same joins on caller-given storage only, no screen, safe on any
// thread: d (n x n, left changed the same way), branch (2n-3 rows of n),
// work and cluster (resized to n). 1 done, 0 fewer than four OTUs, -1 a
// distance is not finite (d untouched; only fast_NJ_tree() handles that).
int fast_NJ_tree(FMatrix& d, ChMatrix& branch, std::vector<int16_t>& work,
                 std::vector<int16_t>& cluster);

}  // namespace fen
