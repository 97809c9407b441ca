#include "analysis/search/replication_search.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "analysis/search/incremental_s.h"
#include "analysis/search/neighbourhoods.h"

namespace fen {

namespace {

const int8_t* const kTables[10] = {C1, C2, C3, C4, C5, C6, C7, C8, C9, C10};

// The tree being improved and what its candidates are judged by.
struct Search {
  int n = 0;
  ChMatrix* tree = nullptr;
  const FMatrix* dist = nullptr;
  SplitIndex splits;
  SubtreeAverages averages;
  double S = 0;
  double tolerance = 0;
};

std::vector<int8_t>& row(Search& s, int r) {
  return (*s.tree)[static_cast<std::size_t>(r)];
}

// The adoption rule of the search: better only by more than the noise of a
// single-precision S over every pair.
double tolerance_of(double S, int n) {
  const double terms = n * (n - 1.0) / 2.0;
  const double relative = std::max(1e-6, static_cast<double>(FLT_EPSILON) * std::sqrt(terms));
  return relative * std::fabs(S);
}

bool adopt(Search& s) {
  s.splits = index_splits(*s.tree, s.n);
  s.averages = build_subtree_averages(*s.tree, *s.dist, s.n);
  if (!s.averages.ok) return false;
  s.S = S_of_tree(s.averages);
  s.tolerance = tolerance_of(s.S, s.n);
  return true;
}

int sister(int code) {
  return code == 1 ? 2 : code == 2 ? 1 : code == 3 ? 4 : 3;
}

void permutate(Search& s, int bran, int a, int b) {
  for (int8_t& c : row(s, bran))
    c = c == a ? static_cast<int8_t>(b) : c == b ? static_cast<int8_t>(a) : c;
}

// The near end of the interior row holding cluster `clus` of `master`
// rewritten from master's codes, as the search repairs a neighbour.
void fix_interior(Search& s, int master, int clus) {
  const int n = s.n;
  int g = row_of_cluster(s.splits, *s.tree, master, clus, master);
  if (g < 0) return;
  const std::vector<int8_t>& m = row(s, master);
  std::vector<int8_t>& r = row(s, g);
  const int8_t sister_code = static_cast<int8_t>(sister(clus));
  const int8_t other_low = clus <= 2 ? 3 : 1;
  const int8_t other_high = static_cast<int8_t>(other_low + 1);
  int first = 0;
  while (first < n && m[first] != clus) ++first;
  const bool on_side0 = first < n && r[first] <= 2;
  const int8_t to_m = on_side0 ? 3 : 1, to_other = on_side0 ? 4 : 2;
  for (int i = 0; i < n; ++i) {
    if (m[i] == sister_code)
      r[i] = to_m;
    else if (m[i] == other_low || m[i] == other_high)
      r[i] = to_other;
  }
}

// The rows of the four branches at the ends of `bran` made to agree with it.
void fix_around(Search& s, int bran) {
  const int n = s.n;
  const std::vector<int8_t>& m = row(s, bran);
  int count[5] = {}, last[5] = {};
  for (int i = 0; i < n; ++i)
    if (m[i] >= 1 && m[i] <= 4) {
      ++count[m[i]];
      last[m[i]] = i;
    }
  for (int c = 1; c <= 4; ++c) {
    if (count[c] >= 2) {
      fix_interior(s, bran, c);
    } else if (count[c] == 1) {
      const int k = last[c];
      const int8_t sis = static_cast<int8_t>(sister(c));
      std::vector<int8_t>& ext = row(s, k);
      for (int i = 0; i < n; ++i) ext[i] = m[i] == sis ? 2 : 3;
      ext[k] = 1;
    }
  }
}

// D of the candidate whose rows bran1 (and bran2, or -1) were just changed:
// from the averages, or when they cannot tell, from a repaired copy.
double candidate_D(Search& s, int bran1, int bran2) {
  const double D = delta_S(s.averages, *s.tree, bran1, bran2);
  if (!std::isnan(D)) return D;
  Search copy = s;
  ChMatrix rows = *s.tree;
  copy.tree = &rows;
  index_row(copy.splits, rows, bran1);
  if (bran2 >= 0) index_row(copy.splits, rows, bran2);
  fix_around(copy, bran1);
  if (bran2 >= 0) fix_around(copy, bran2);
  const double S = tree_S(rows, *s.dist, s.n);
  return std::isnan(S) ? S : S - s.S;
}

bool better(const Search& s, double D) {
  return !std::isnan(D) && D < -s.tolerance;
}

// The candidate in the changed rows becomes the tree: neighbours repaired.
bool take(Search& s, int bran1, int bran2) {
  index_row(s.splits, *s.tree, bran1);
  if (bran2 >= 0) index_row(s.splits, *s.tree, bran2);
  fix_around(s, bran1);
  if (bran2 >= 0) fix_around(s, bran2);
  return adopt(s);
}

// 1 a better tree was taken, 0 none (the tree as it was).
int distance_2(Search& s) {
  for (int a = s.n; a <= 2 * s.n - 4; ++a)
    for (int code : {3, 4}) {
      permutate(s, a, 1, code);
      if (better(s, candidate_D(s, a, -1))) return take(s, a, -1) ? 1 : -1;
      permutate(s, a, 1, code);
    }
  return 0;
}

bool same_cluster(Search& s, int bran1, int code1, int bran2, int code2) {
  const std::vector<int8_t>& a = row(s, bran1);
  const std::vector<int8_t>& b = row(s, bran2);
  for (int k = 0; k < s.n; ++k)
    if ((a[k] == code1) != (b[k] == code2)) return false;
  return true;
}

int common_cluster(Search& s, int bran1, int bran2) {
  if (!branches_meet(s.averages, bran1, bran2)) return 0;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j)
      if (same_cluster(s, bran1, i, bran2, j)) return i;
  return 0;
}

// The ten trees of two adjacent branches, by the five groups around them.
int adjacent_pair(Search& s, int bran1, int bran2, int common) {
  const int n = s.n;
  std::vector<int8_t> five(static_cast<std::size_t>(n), 0);
  int x = 0;
  for (int k = 0; k < n; ++k)
    if (row(s, bran1)[k] == common) {
      five[k] = 3;
      x = k;
    }
  const int low1 = row(s, bran1)[x] > 2 ? 1 : 3, low2 = row(s, bran2)[x] > 2 ? 1 : 3;
  for (int k = 0; k < n; ++k) {
    if (five[k] == 3) continue;
    const int c1 = row(s, bran1)[k], c2 = row(s, bran2)[k];
    if (c1 == low1)
      five[k] = 1;
    else if (c1 == low1 + 1)
      five[k] = 2;
    else if (c2 == low2)
      five[k] = 4;
    else if (c2 == low2 + 1)
      five[k] = 5;
    else
      return -1;  // not the five groups of a tree
  }
  const std::vector<int8_t> keep1 = row(s, bran1), keep2 = row(s, bran2);
  for (const int8_t* table : kTables) {
    for (int k = 0; k < n; ++k) {
      const int g = five[k];
      row(s, bran1)[k] = table[2 * (g - 1)];
      row(s, bran2)[k] = table[2 * (g - 1) + 1];
    }
    if (better(s, candidate_D(s, bran1, bran2))) return take(s, bran1, bran2) ? 1 : -1;
  }
  row(s, bran1) = keep1;
  row(s, bran2) = keep2;
  return 0;
}

// The four trees of one interchange on each of two branches apart, in the
// search's order.
int separate_pair(Search& s, int bran1, int bran2) {
  const int codes[4][2] = {{3, 3}, {3, 4}, {4, 4}, {4, 3}};
  int on1 = 0, on2 = 0;  // the interchange each row has now, 0 none
  auto make = [&s](int bran, int& on, int code) {
    if (on == code) return;
    if (on) permutate(s, bran, 1, on);
    permutate(s, bran, 1, code);
    on = code;
  };
  for (const auto& c : codes) {
    make(bran1, on1, c[0]);
    make(bran2, on2, c[1]);
    if (better(s, candidate_D(s, bran1, bran2))) return take(s, bran1, bran2) ? 1 : -1;
  }
  permutate(s, bran1, 1, on1);
  permutate(s, bran2, 1, on2);
  return 0;
}

int distance_4(Search& s) {
  const int n = s.n;
  for (int i = 0; i <= n - 5; ++i)
    for (int j = i + 1; j <= n - 4; ++j) {
      const int common = common_cluster(s, n + i, n + j);
      const int r =
          common ? adjacent_pair(s, n + i, n + j, common) : separate_pair(s, n + i, n + j);
      if (r != 0) return r;
    }
  return 0;
}

}  // namespace

double tree_S(const ChMatrix& tree, const FMatrix& dist, int n) {
  const SubtreeAverages a = build_subtree_averages(tree, dist, n);
  return a.ok ? S_of_tree(a) : std::numeric_limits<double>::quiet_NaN();
}

int improve_tree(ChMatrix& tree, const FMatrix& dist, int n) {
  if (n < 4) return 0;
  const ChMatrix before = tree;
  Search s;
  s.n = n;
  s.tree = &tree;
  s.dist = &dist;
  if (!adopt(s)) return -1;
  int adopted = 0;
  for (;;) {
    int r = distance_2(s);
    if (r == 0) r = distance_4(s);
    if (r == 0) return adopted;
    if (r < 0) {
      tree = before;
      return -1;
    }
    ++adopted;
  }
}

}  // namespace fen
