// The search's yardstick in constant time per candidate: the subtree
// averages and split index of the temporary ME tree, the quick D of the
// candidate being made, and the margin beyond which that D decides alone.
#pragma once

#include "analysis/search/split_index.h"
#include "analysis/search/subtree_averages.h"

namespace fen {

// Built from branch and d by adopt_ME_averages when a tree is adopted.
extern SubtreeAverages ME_averages;

// Rebuilds ME_averages (and ME_splits) from the tree in branch and the
// data's distances in d. 1 done; 0 when branch is not one tree (every candidate then goes the
// direct way until the next adoption).
int adopt_ME_averages();

// Forgets ME_averages (the data or the tree changed otherwise).
void drop_ME_averages();

// delta_S of the candidate in branch against ME_averages; NaN when unknown.
double candidate_delta(int bran1, int bran2);

// The rows a rearrangement changed, set just before its candidate is
// studied (only those two rows need to hold the candidate yet: the quick D
// is worked out here, before the neighbours are repaired).
// take_candidate_delta gives that D (NaN when no rows were set, as for a
// bootstrap tree) and forgets it; candidate_clearly_worse is 1 while a D at
// or above screening_margin() is waiting.
void set_candidate_rows(int bran1, int bran2);
// The same for a D worked out elsewhere (from the pass's own labels).
void set_candidate_delta(double D);
int candidate_clearly_worse();
double take_candidate_delta();

// How far the quick D (double precision, from the averages) and the D of
// the coefficients (single precision, summed pair by pair) of one candidate
// can lie apart: 2e-6 of S of the ME tree. The single-precision rounding of
// the coefficients and of the sum over the pairs is what separates them:
// at most 1.7e-7 of S on every candidate of the tests' trees (n up to 60),
// 1.2e-8 of S on those a 500-OTU search confirmed.
double quick_D_error_bound();

// A quick D at or above this margin cannot pass the adoption rule
// (D < -adoption_tolerance()) by the direct computation either: the margin
// is the bound above less the tolerance. Candidates below it are decided
// the direct way.
double screening_margin();

}  // namespace fen
