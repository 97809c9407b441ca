// Branch lengths and their standard errors for a tree report.
#pragma once

#include <cstdint>

namespace fen {

// length := sum of l_y[i][j]*d[i][j] over i < j; sd_length its standard
// error from the scratch file (VarType 1, 2; 0 for VarType 3 and 4).
// Returns 1 done; 2 done but the standard error is not estimable (the
// coefficients put weight on a saturated pair; sd_length is 0 then, which
// the report shows as "   0.00% (?)"); 0 the scratch file is missing or
// short (sd_length 0; the caller warns with warn_covariance_file).
int get_length_and_sd();

// Le[b], Sd[b] for every branch, one branch at a time (VarType 1, 2, 4).
// Sd[b] is 0 where it cannot be estimated. Returns 1 done, 0 the scratch
// file failed (all Sd 0, Le still filled), 2 the user interrupted it between
// branches (Le and Sd unfinished). Leaves ComputeBranches at 0.
int l_and_sdl_from_file();

// Reports of at least `terms` covariance terms poll Esc between branches.
// Returns the threshold it replaces.
long long poll_reports_from(long long terms);

// Standard errors summed from the sites show their share done on the
// status line from `pair_sites` (pairs times stored sites) on. Returns the
// threshold it replaces.
int64_t show_site_sums_from(int64_t pair_sites);

// Le, Sd for all branches with covariances computed on demand (VarType 3).
// Sd[b] is 0 where the branch puts weight on a saturated pair. Returns 1,
// or 2 when the user interrupted it between pairs (Le and Sd unfinished).
int l_and_sdl_for_large_tree();

// 1 when branch b of `branch` gives a non-zero coefficient to a pair
// flagged in `saturated`: its standard error is not estimable.
int branch_not_estimable(int b);

}  // namespace fen
