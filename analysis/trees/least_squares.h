// Least-squares branch lengths as linear combinations of the distances: the
// coefficients depend only on how the OTUs fall into the side codes of a row
// of branch.
#pragma once

#include <cstdint>
#include <vector>

namespace fen {

// Coefficients of one branch by side code: table[v][w] for codes 1..4, 0
// for pairs that do not occur.
struct BranchCoefficients {
  float table[5][5] = {};
};

// The table's index of a cell of a row (0 for a cell outside the codes).
inline int code_index(int8_t c) {
  return c >= 1 && c <= 4 ? c : 0;
}

// The coefficients of a row of n cells; leaf_row for the row of an OTU's
// own branch (codes 1 to 3).
BranchCoefficients row_coefficients(const std::vector<int8_t>& row, int n, bool leaf_row);

// Coefficients of one branch into the upper triangle of l_y: replaced when
// ComputeBranches is 1, added when it is 0. 1 done.
int calculate_l(int current_branch);

// The one coefficient of d(OTU1, OTU2) in the length of current_branch.
float coeff(int OTU1, int OTU2, int current_branch);

// Upper triangle of l_y := S coefficients of the tree in branch less the
// lower triangle (those of the ME tree): the coefficients of D. 1 done.
int difference_over_every_row();

// S coefficients of the tree in branch into the lower triangle of l_y; the
// upper triangle is cleared and ComputeBranches left at 0. 1 done.
int recompute_y_vector();

}  // namespace fen
