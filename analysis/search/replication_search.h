// A tree improved by the search's neighbourhoods on a caller's distances
// alone: for the trees of bootstrap replications, on any thread at once.
//
// The search of the analysis works on the program's tree, distances and
// catalogue and writes a report for every tree it adopts; a replication
// needs none of that, only the tree the search would end with. This one
// takes the same steps on storage of its own: the distance-2
// neighbourhood of the current tree, then the distance-4 one, branches and
// code tables in the search's order, the first tree better by more than the
// rounding noise adopted and both neighbourhoods searched again around it,
// until neither holds a better tree. Each candidate's D comes from the
// subtree averages of the current tree (double precision, exact up to
// rounding), so the result depends on the distances and the starting tree
// alone.
#pragma once

#include "analysis/driver/analysis_state.h"

namespace fen {

// Improves `tree` (2n - 3 rows of side codes) under the distances `dist`
// (upper triangle read, n x n). Returns the number of trees adopted, or -1
// when the rows do not describe one tree (then `tree` is as it was).
int improve_tree(ChMatrix& tree, const FMatrix& dist, int n);

// S of `tree` under `dist` (sum of its least-squares branch lengths, double
// precision); NaN when the rows are not one tree.
double tree_S(const ChMatrix& tree, const FMatrix& dist, int n);

}  // namespace fen
