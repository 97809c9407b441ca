// Every tree at distance 2 and 4 of the tree in branch, made in place by the
// search's own routines (interchange by code swap and repair of the
// neighbours, the code tables of adjacent pairs), labels as they come; the
// tree is put back after each.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/search/neighbourhoods.h"

namespace searchtest {

// Which cluster of row b1 is also one of row b2 (0: the rows do not meet).
inline int common_code(int b1, int b2) {
  using namespace fen;
  const int n = number_of_OTU;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      bool same = true;
      for (int k = 0; k < n && same; ++k) same = (branch[b1][k] == i) == (branch[b2][k] == j);
      if (same) return i;
    }
  return 0;
}

// The five groups around two meeting rows into `five`, as change_two reads
// them: 3 for the cluster c1 they share.
inline void group_five(int b1, int b2, int c1) {
  using namespace fen;
  const int n = number_of_OTU;
  five.assign(n, 0);
  int x = 0;
  for (int k = 0; k < n; ++k)
    if (branch[b1][k] == c1) {
      five[k] = 3;
      x = k;
    }
  const int lo1 = branch[b1][x] > 2 ? 1 : 3, lo2 = branch[b2][x] > 2 ? 1 : 3;
  for (int k = 0; k < n; ++k) {
    if (five[k]) continue;
    if (branch[b1][k] == lo1) five[k] = 1;
    if (branch[b1][k] == lo1 + 1) five[k] = 2;
    if (branch[b2][k] == lo2) five[k] = 4;
    if (branch[b2][k] == lo2 + 1) five[k] = 5;
  }
}

// `study`(b1, b2) sees each candidate in branch; b2 is -1 at distance 2.
template <class Study>
void each_candidate_in_place(Study study) {
  using namespace fen;
  const int n = number_of_OTU;
  for (int a = n; a < 2 * n - 3; ++a)
    for (int code : {3, 4}) {
      permutate(a, 1, code);
      fix_around(a);
      study(a, -1);
      permutate(a, 1, code);
      fix_around(a);
    }
  const int8_t* const tables[10] = {C1, C2, C3, C4, C5, C6, C7, C8, C9, C10};
  for (int b1 = n; b1 < 2 * n - 3; ++b1)
    for (int b2 = b1 + 1; b2 < 2 * n - 3; ++b2) {
      const int c1 = common_code(b1, b2);
      if (!c1) {
        // The four pairs of interchanges, in the search's order, then back.
        const int swaps[4][2] = {{3, 3}, {3, 4}, {4, 4}, {4, 3}};
        permutate(b1, 1, 3);
        permutate(b2, 1, 3);
        for (int s = 0; s < 4; ++s) {
          if (s > 0) {
            const int row = s == 2 ? b1 : b2;
            const int was = s == 2 ? swaps[s - 1][0] : swaps[s - 1][1];
            const int now = s == 2 ? swaps[s][0] : swaps[s][1];
            permutate(row, 1, was);
            permutate(row, 1, now);
          }
          fix_around(b1);
          fix_around(b2);
          study(b1, b2);
        }
        permutate(b1, 1, 4);
        permutate(b2, 1, 3);
        fix_around(b1);
        fix_around(b2);
        continue;
      }
      group_five(b1, b2, c1);
      for (const int8_t* t : tables) {
        cases = t;
        change_two(b1, b2, 0);
        study(b1, b2);
      }
      cases = C0;
      change_two(b1, b2, 0);
    }
}

}  // namespace searchtest
