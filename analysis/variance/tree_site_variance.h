// Variances of every branch length of the tree in `branch` at once, summed
// from the sites. A branch's coefficient of a pair depends only on the two
// groups (subtrees around the branch) the pair joins, so at each site the
// branch's weighted sum is a combination of at most six sums over pairs of
// subtrees. With the tree rooted at OTU 0, all of them come from a few sums
// per node: the pairs that meet at a node, the pairs of a node's grandchild
// and its uncle, and the pairs that leave a node's subtree. One site then
// costs one pass over the pairs plus a constant per branch.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/variance/site_weights.h"

namespace fen {

// var[b] = Var(length of branch b) for the 2n - 3 rows of `branch`;
// unknown[b] 1 where the branch puts weight on a pair without a finite
// variance (var 0 then). The same on any number of threads. Returns 1 done,
// 2 stopped by `tick`, 0 the rows do not form a tree this can read (the
// caller then sums the combinations one by one).
int tree_site_variances(const SiteWeights& sw, std::vector<double>& var, std::vector<char>& unknown,
                        const SiteTick& tick = {});

}  // namespace fen
