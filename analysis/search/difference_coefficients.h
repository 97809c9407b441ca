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

namespace fen {

// Upper triangle of l_y := coefficients of S(the tree in branch) less the
// lower triangle, as summing every row with calculate_l and subtracting
// would give. 1 done; 0 when the rows do not describe one tree as the rows
// of a search do: then l_y is as it was.
int coefficients_of_D_by_groups();

}  // namespace fen
