/*
 * Reduces a tree to sorted 0/1 rows, so that trees with the same interior splits give equal
 * matrices whatever order their branches were stored in. Each interior row of side codes is folded
 * to two sides, turned so that OTU 0 reads 0, and the rows are then sorted. One make_topo works on
 * the globals branch and topo, the other only on what the caller passes. are_they_identical
 * compares position by position, so topo and topo1 must both be in this form.
 */
#include "analysis/trees/canonical_topology.h"

#include <cmath>
#include <utility>

#include "analysis/driver/analysis_state.h"

namespace fen {

namespace {

int compare_rows(const ChMatrix& t, int first, int second, int n) {
  const auto& a = t[first];
  const auto& b = t[second];
  for (int c = 0; c < n; ++c) {
    if (a[c] > b[c]) return 1;
    if (a[c] < b[c]) return -1;
  }
  return 0;
}

// The merge-exchange pattern of sort_topo, on the given rows.
void sort_rows(ChMatrix& t, int n) {
  const int N = n - 3;
  if (N < 2) return;
  // The smallest tt with 2^tt >= N, so p starts at the largest power of two below N: N = 5 gives
  // tt = 3 and p = 4.
  const int tt = static_cast<int>(std::ceil(std::log(static_cast<double>(N)) / std::log(2.0)));
  int p = static_cast<int>(std::pow(2.0, tt - 1));
  while (p > 0) {
    int q = static_cast<int>(std::pow(2.0, tt - 1));
    int r = 0;
    int d = p;
    for (;;) {
      for (int i = 0; i < N - d; ++i)
        if ((i & p) == r && compare_rows(t, i, i + d, n) > 0) std::swap(t[i], t[i + d]);
      if (q == p) break;
      // The next distance needs q before it is halved: with N = 5 and p = 1, d runs 1, 3, 1.
      d = q - p;
      q /= 2;
      r = p;
    }
    p /= 2;
  }
}

}  // namespace

int make_topo(const ChMatrix& tree, ChMatrix& canonical, int n) {
  const int rows = n - 3;
  if (rows < 1) return 0;
  if (static_cast<int>(canonical.size()) != rows || canonical[0].size() != static_cast<size_t>(n))
    canonical = ch_matrix(rows, n);
  for (int i = 0; i < rows; ++i) {
    const auto& code = tree[n + i];
    auto& row = canonical[i];
    // Codes 1 and 2 lie at one end of the branch, 3 and 4 at the other: 3 3 1 2 4 becomes 1 1 0 0
    // 1, then 0 0 1 1 0 after the flip.
    for (int j = 0; j < n; ++j) row[j] = (code[j] == 1 || code[j] == 2) ? 0 : 1;
    if (row[0] == 1)
      for (int j = 0; j < n; ++j) row[j] = static_cast<int8_t>(1 - row[j]);
  }
  sort_rows(canonical, n);
  return 1;
}

int make_topo() {
  const int n = number_of_OTU;
  const int rows = n - 3;
  if (rows < 1) return 0;
  if (static_cast<int>(topo.size()) != rows || topo[0].size() != static_cast<size_t>(n))
    topo = ch_matrix(rows, n);
  for (int i = 0; i < rows; ++i) {
    // Rows 0 to n-1 belong to the OTUs' own branches, which split alike in every tree, so reading
    // starts at row n.
    const auto& code = branch[n + i];
    for (int j = 0; j < n; ++j) topo[i][j] = (code[j] == 1 || code[j] == 2) ? 0 : 1;
    // OTU 0 is always on side 0, so the same bipartition reads the same.
    if (topo[i][0] == 1)
      for (int j = 0; j < n; ++j) topo[i][j] = static_cast<int8_t>(1 - topo[i][j]);
  }
  return sort_topo();
}

int compare_partitions(int first, int second) {
  const auto& a = topo[first];
  const auto& b = topo[second];
  for (int c = 0; c < number_of_OTU; ++c) {
    if (a[c] > b[c]) return 1;
    if (a[c] < b[c]) return -1;
  }
  return 0;
}

void interchange(int first, int second) {
  std::swap(topo[first], topo[second]);
}

// Batcher's merge-exchange sort (Knuth's algorithm M); with distinct rows
// any correct sort gives the same matrix, this one keeps the comparisons
// in a fixed pattern.
int sort_topo() {
  const int N = number_of_OTU - 3;
  if (N < 2) return 1;
  const int t = static_cast<int>(std::ceil(std::log(static_cast<double>(N)) / std::log(2.0)));
  int p = static_cast<int>(std::pow(2.0, t - 1));
  while (p > 0) {
    int q = static_cast<int>(std::pow(2.0, t - 1));
    int r = 0;
    int d = p;
    for (;;) {
      for (int i = 0; i < N - d; ++i)
        if ((i & p) == r && compare_partitions(i, i + d) > 0) interchange(i, i + d);
      if (q == p) break;
      d = q - p;
      q /= 2;
      r = p;
    }
    p /= 2;
  }
  return 1;
}

int are_they_identical() {
  const int rows = number_of_OTU - 3;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < number_of_OTU; ++j)
      if (topo[i][j] != topo1[i][j]) return 0;
  return 1;
}

}  // namespace fen
