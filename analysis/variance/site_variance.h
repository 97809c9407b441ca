// Variances of linear combinations of the distances summed from the sites
// directly, for data where every pair uses every site (no ambiguous site
// stored). Under the delta method, with x_a(s) the difference indicators of
// pair a at site s and g_a the correction's derivatives,
//   c'Vc = (1/L) [ (1/L) sum_s (sum_a c_a g_a.x_a(s))^2 - (sum_a c_a g_a.p_a)^2 ]
// which needs no covariance of any two pairs.
#pragma once

#include <functional>
#include <vector>

namespace fen {

// c[k] holds combination k's coefficient of every pair, pairs in pair order
// (i < j, i outer). var[k] gets c'Vc; unknown[k] is 1 where the combination
// puts weight on a pair without a finite variance (var[k] 0 then).
// `stop` is asked between pairs. Returns 1 done, 2 stopped (var unfinished),
// 0 the sites do not allow it (some pair skips a site): the caller then
// uses the pairwise covariances.
int site_variances(const std::vector<std::vector<float>>& c, std::vector<double>& var,
                   std::vector<char>& unknown, const std::function<bool()>& stop = {});

}  // namespace fen
