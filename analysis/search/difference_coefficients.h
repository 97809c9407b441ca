// The coefficients of D = S(candidate) - S(ME) in the upper triangle of l_y,
// bit for bit those of adding every row's coefficients over all pairs, in a
// fraction of the time.
//
// A row gives OTU i's pairs one coefficient per group of the row; with the
// OTUs laid out in the tree's leaf order every group is one or two runs, so
// a row adds a constant to a few runs of i's pairs and nothing to i's own
// group (its coefficient 0 leaves a float as it is). Each pair still gets
// its terms in row order, as the sum over all rows adds them.
#pragma once

#include "analysis/driver/analysis_state.h"

namespace fen {

// Upper triangle of l_y := coefficients of S(the tree in branch) less the
// lower triangle, as summing every row with calculate_l and subtracting
// would give. 1 done; 0 when the rows do not describe one tree as the rows
// of a search do: then l_y is as it was.
int coefficients_of_D_by_groups();

// The same for `tree` against the coefficients of S in `me` (lower
// triangle read, as l_y holds them), into the upper triangle of `out`, on
// the calling thread alone and touching no global: a bootstrap worker's.
// Each pair's float sum is the one above, so the values are the same bits.
int coefficients_of_D(const ChMatrix& tree, int n, const FMatrix& me, FMatrix& out);

// Coefficients a worker made for the tree now in branch: the next
// coefficients_of_D_by_groups takes their upper triangle instead of
// working it out, then forgets them. Null withdraws an offer not taken.
void offer_coefficients(const FMatrix* upper);

}  // namespace fen
