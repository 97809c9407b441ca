#include "analysis/search/incremental_s.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define INCREMENTAL_S_AVX2 1
#endif

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "analysis/search/difference_test.h"

namespace fen {

namespace {

// A fixed random label per OTU: a group is known by the XOR of its labels.
uint64_t label(int otu) {
  uint64_t z = static_cast<uint64_t>(otu) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// One row's groups by code: label sum, size and an OTU of each.
struct Groups {
  uint64_t hash[5] = {};
  int count[5] = {};
  int last[5] = {-1, -1, -1, -1, -1};
};

Groups groups_of(const std::vector<int8_t>& row, int n) {
  Groups g;
  for (int i = 0; i < n; ++i) {
    const int c = row[i];
    if (c < 1 || c > 4) {
      g.count[0] = 1;  // a cell outside 1..4: not a tree
      continue;
    }
    g.hash[c] ^= label(i);
    ++g.count[c];
    g.last[c] = i;
  }
  return g;
}

bool below(const SubtreeAverages& a, int top, int e) {
  return a.first[top] <= a.first[e] && a.first[e] < a.first[top] + a.span[top];
}

double& cell(SubtreeAverages& a, int e, int f) {
  return a.mean[static_cast<std::size_t>(e) * a.edges + f];
}
double cell(const SubtreeAverages& a, int e, int f) {
  return a.mean[static_cast<std::size_t>(e) * a.edges + f];
}

// Parent and child links from the rows; 0 when they are not one tree.
int link_rows(SubtreeAverages& a, const ChMatrix& tree) {
  const int n = a.n, E = a.edges;
  std::unordered_map<uint64_t, int> row_of_group;
  std::vector<Groups> groups(E);
  std::vector<int> low(E, 0), high(E, 0);  // the codes of the side without OTU 0
  for (int r = 0; r < E; ++r) {
    if (static_cast<int>(tree[r].size()) < n) return 0;
    groups[r] = groups_of(tree[r], n);
    const Groups& g = groups[r];
    if (g.count[0]) return 0;
    if (r < n) {
      if (g.count[1] != 1 || g.last[1] != r || g.count[4] != 0) return 0;
      if (r == 0) {
        if (g.count[2] == 0 || g.count[3] == 0) return 0;
        low[r] = 2;
        high[r] = 3;
      }
      continue;
    }
    for (int c = 1; c <= 4; ++c)
      if (g.count[c] == 0) return 0;
    const bool zero_low = tree[r][0] <= 2;
    low[r] = zero_low ? 3 : 1;
    high[r] = zero_low ? 4 : 2;
    const uint64_t h = g.hash[low[r]] ^ g.hash[high[r]];
    if (!row_of_group.emplace(h, r).second) return 0;
  }
  a.parent.assign(E, -1);
  a.child[0].assign(E, -1);
  a.child[1].assign(E, -1);
  for (int r = 0; r < E; ++r) {
    if (r > 0 && r < n) continue;
    const Groups& g = groups[r];
    const int codes[2] = {low[r], high[r]};
    for (int s = 0; s < 2; ++s) {
      const int c = codes[s];
      int x = -1;
      if (g.count[c] == 1) {
        x = g.last[c];
      } else {
        auto it = row_of_group.find(g.hash[c]);
        if (it != row_of_group.end()) x = it->second;
      }
      if (x <= 0 || a.parent[x] >= 0) return 0;
      a.child[s][r] = x;
      a.parent[x] = r;
    }
  }
  a.parent[0] = E;
  return 1;
}

// Sizes, preorder and an OTU below every branch; 0 unless all are reached.
int order_rows(SubtreeAverages& a, std::vector<int>& pre) {
  const int E = a.edges;
  a.size.assign(E, 0);
  a.first.assign(E, -1);
  a.span.assign(E, 0);
  a.some_otu.assign(E, -1);
  pre.clear();
  std::vector<int> stack{0};
  while (!stack.empty()) {
    const int e = stack.back();
    stack.pop_back();
    if (a.first[e] >= 0) return 0;
    a.first[e] = static_cast<int>(pre.size());
    pre.push_back(e);
    for (int s = 1; s >= 0; --s)
      if (a.child[s][e] >= 0) stack.push_back(a.child[s][e]);
  }
  if (static_cast<int>(pre.size()) != E) return 0;
  for (int p = E - 1; p >= 0; --p) {
    const int e = pre[p];
    if (a.child[0][e] < 0) {
      a.size[e] = 1;
      a.some_otu[e] = e;
      a.span[e] = 1;
    } else {
      const int c0 = a.child[0][e], c1 = a.child[1][e];
      a.size[e] = a.size[c0] + a.size[c1];
      a.some_otu[e] = a.some_otu[c0];
      a.span[e] = 1 + a.span[c0] + a.span[c1];
    }
  }
  return a.size[0] == a.n - 1;
}

void fill_means(SubtreeAverages& a, const FMatrix& dist, const std::vector<int>& pre) {
  const int E = a.edges, n = a.n;
  a.mean.assign(static_cast<std::size_t>(E) * E, 0.0);
  auto d_of = [&](int x, int y) -> double { return x < y ? dist[x][y] : dist[y][x]; };
  std::vector<int> post(pre.rbegin(), pre.rend());  // children before parents
  // Disjoint below-sides, by splitting whichever side is not one OTU.
  for (int e : post) {
    const int e0 = a.child[0][e], e1 = a.child[1][e];
    for (int f : post) {
      if (below(a, e, f) || below(a, f, e)) continue;
      double v;
      if (e0 >= 0) {
        v = (a.size[e0] * cell(a, e0, f) + a.size[e1] * cell(a, e1, f)) / a.size[e];
      } else if (a.child[0][f] >= 0) {
        const int f0 = a.child[0][f], f1 = a.child[1][f];
        v = (a.size[f0] * cell(a, e, f0) + a.size[f1] * cell(a, e, f1)) / a.size[f];
      } else {
        v = d_of(e, f);
      }
      cell(a, e, f) = v;
    }
  }
  // A below-side against the above-side of a branch over it, from the top.
  for (int e : post) {
    const int e0 = a.child[0][e];
    const double v =
        e0 < 0 ? d_of(0, e)
               : (a.size[e0] * cell(a, e0, 0) + a.size[a.child[1][e]] * cell(a, a.child[1][e], 0)) /
                     a.size[e];
    cell(a, e, 0) = cell(a, 0, e) = v;
  }
  for (int f : pre) {
    if (f == 0) continue;
    const int g = a.parent[f];
    const int s = a.child[0][g] == f ? a.child[1][g] : a.child[0][g];
    const double wg = n - a.size[g], ws = a.size[s], w = n - a.size[f];
    for (int p = a.first[f]; p < a.first[f] + a.span[f]; ++p) {
      const int e = pre[p];
      const double v = (wg * cell(a, e, g) + ws * cell(a, e, s)) / w;
      cell(a, e, f) = cell(a, f, e) = v;
    }
  }
}

// ---- the few subtrees around a rearranged place ----

struct Atom {
  int edge = 0;
  bool up = false;  // the side with OTU 0
};

int atom_size(const SubtreeAverages& a, Atom x) {
  return x.up ? a.n - a.size[x.edge] : a.size[x.edge];
}
int atom_otu(const SubtreeAverages& a, Atom x) {
  return x.up ? 0 : a.some_otu[x.edge];
}
// The two subtrees at the far end of an atom's branch; 0 for one OTU.
int atom_children(const SubtreeAverages& a, Atom x, Atom out[2]) {
  const int e = x.edge;
  if (!x.up) {
    if (a.child[0][e] < 0) return 0;
    out[0] = {a.child[0][e], false};
    out[1] = {a.child[1][e], false};
    return 2;
  }
  if (e == 0) return 0;
  const int g = a.parent[e];
  out[0] = {g, true};
  out[1] = {a.child[0][g] == e ? a.child[1][g] : a.child[0][g], false};
  return 2;
}

// Nodes are named by the branch above them; a.edges is OTU 0.
int incident(const SubtreeAverages& a, int v, int out[3]) {
  if (v == a.edges) {
    out[0] = 0;
    return 1;
  }
  out[0] = v;
  if (a.child[0][v] < 0) return 1;
  out[1] = a.child[0][v];
  out[2] = a.child[1][v];
  return 3;
}

constexpr int kMaxAtoms = 6;

struct Region {
  int k = 0;
  Atom atom[kMaxAtoms];
  int size[kMaxAtoms] = {};
  // pair[x][y]: sum of the distances between atoms x and y.
  double pair[kMaxAtoms][kMaxAtoms] = {};
  // Split atoms: sums of each of their two parts against every atom, and
  // between the two parts.
  int split[kMaxAtoms] = {};
  int part_size[kMaxAtoms][2] = {};
  double part_pair[kMaxAtoms][2][kMaxAtoms] = {};
  double part_part[kMaxAtoms] = {};
};

double mean_of(const SubtreeAverages& a, Atom x, Atom y) {
  return cell(a, x.edge, y.edge);
}

// Region of the connected interior branches `rows`: the atoms hanging at
// their nodes. 0 if more atoms than expected.
int region_of(const SubtreeAverages& a, const int* rows, int count, Region& g) {
  int nodes[2 * 3], node_count = 0;
  auto in_rows = [&](int e) {
    for (int i = 0; i < count; ++i)
      if (rows[i] == e) return true;
    return false;
  };
  for (int i = 0; i < count; ++i) {
    const int ends[2] = {rows[i], a.parent[rows[i]]};
    for (int v : ends) {
      bool seen = false;
      for (int j = 0; j < node_count; ++j) seen = seen || nodes[j] == v;
      if (!seen) nodes[node_count++] = v;
    }
  }
  g.k = 0;
  for (int j = 0; j < node_count; ++j) {
    int inc[3];
    const int m = incident(a, nodes[j], inc);
    for (int t = 0; t < m; ++t) {
      if (in_rows(inc[t])) continue;
      if (g.k == kMaxAtoms) return 0;
      g.atom[g.k++] = {inc[t], inc[t] == nodes[j]};
    }
  }
  for (int x = 0; x < g.k; ++x) g.size[x] = atom_size(a, g.atom[x]);
  for (int x = 0; x < g.k; ++x) {
    for (int y = 0; y < g.k; ++y)
      if (y != x)
        g.pair[x][y] =
            static_cast<double>(g.size[x]) * g.size[y] * mean_of(a, g.atom[x], g.atom[y]);
    Atom parts[2];
    g.split[x] = atom_children(a, g.atom[x], parts) == 2;
    if (!g.split[x]) continue;
    for (int s = 0; s < 2; ++s) {
      g.part_size[x][s] = atom_size(a, parts[s]);
      for (int y = 0; y < g.k; ++y)
        if (y != x)
          g.part_pair[x][s][y] =
              static_cast<double>(g.part_size[x][s]) * g.size[y] * mean_of(a, parts[s], g.atom[y]);
    }
    g.part_part[x] =
        static_cast<double>(g.part_size[x][0]) * g.part_size[x][1] * mean_of(a, parts[0], parts[1]);
  }
  return 1;
}

// Atoms (as a bit mask) on the side of ME branch e without OTU 0.
int below_mask(const SubtreeAverages& a, const Region& g, int e) {
  int m = 0;
  for (int x = 0; x < g.k; ++x)
    if (!g.atom[x].up && below(a, e, g.atom[x].edge)) m |= 1 << x;
  return m;
}

// Atoms on the codes-1-and-2 side of a row of the candidate.
int row_mask(const SubtreeAverages& a, const Region& g, const std::vector<int8_t>& row) {
  int m = 0;
  for (int x = 0; x < g.k; ++x)
    if (row[atom_otu(a, g.atom[x])] <= 2) m |= 1 << x;
  return m;
}

double sum_between(const Region& g, int u, int v) {
  double s = 0;
  for (int x = 0; x < g.k; ++x)
    if (u >> x & 1)
      for (int y = 0; y < g.k; ++y)
        if (v >> y & 1) s += g.pair[x][y];
  return s;
}

int size_of(const Region& g, int u) {
  int s = 0;
  for (int x = 0; x < g.k; ++x)
    if (u >> x & 1) s += g.size[x];
  return s;
}

// Least-squares length of a branch with groups 1, 2 at one end and 3, 4 at
// the other, from their sizes and the sums of distances between them.
double interior_length(const double w[5][5], const double m[5]) {
  auto mean = [&](int x, int y) { return w[x][y] / (m[x] * m[y]); };
  const double alpha = (m[1] * m[4] + m[2] * m[3]) / ((m[1] + m[2]) * (m[3] + m[4]));
  return 0.5 * (alpha * (mean(1, 3) + mean(2, 4)) + (1.0 - alpha) * (mean(1, 4) + mean(2, 3)) -
                mean(1, 2) - mean(3, 4));
}

// The two largest clusters of the local tree strictly inside `c`; 0 if
// they do not split it.
int halves(const int* family, int count, int c, int& h1, int& h2) {
  int found[2], got = 0;
  for (int i = 0; i < count; ++i) {
    const int x = family[i];
    if (x == c || (x & ~c) != 0) continue;
    bool maximal = true;
    for (int j = 0; j < count && maximal; ++j) {
      const int y = family[j];
      if (y != x && y != c && (y & ~c) == 0 && (x & ~y) == 0) maximal = false;
    }
    if (!maximal) continue;
    bool dup = false;
    for (int t = 0; t < got; ++t) dup = dup || found[t] == x;
    if (dup) continue;
    if (got == 2) return 0;
    found[got++] = x;
  }
  if (got != 2 || (found[0] & found[1]) || (found[0] | found[1]) != c) return 0;
  h1 = found[0];
  h2 = found[1];
  return 1;
}

// Sum of the lengths of the local tree's branches (its splits and the
// branches to the atoms). NaN if the splits are not a tree on the atoms.
double local_S(const Region& g, const int* splits, int count) {
  const int all = (1 << g.k) - 1;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  int family[2 * kMaxAtoms + 2 * kMaxAtoms], fc = 0;
  for (int x = 0; x < g.k; ++x) {
    family[fc++] = 1 << x;
    family[fc++] = all & ~(1 << x);
  }
  for (int i = 0; i < count; ++i) {
    const int s = splits[i] & all;
    const int bits = std::popcount(static_cast<unsigned>(s));
    if (bits < 2 || bits > g.k - 2) return nan;
    family[fc++] = s;
    family[fc++] = all & ~s;
  }
  double total = 0;
  for (int i = 0; i < count; ++i) {
    const int s = splits[i] & all;
    int q[5];
    if (!halves(family, fc, s, q[1], q[2]) || !halves(family, fc, all & ~s, q[3], q[4])) return nan;
    double w[5][5], m[5];
    for (int x = 1; x <= 4; ++x) m[x] = size_of(g, q[x]);
    for (int x = 1; x <= 4; ++x)
      for (int y = 1; y <= 4; ++y) w[x][y] = x == y ? 0 : sum_between(g, q[x], q[y]);
    total += interior_length(w, m);
  }
  for (int x = 0; x < g.k; ++x) {
    int l, r;
    if (!halves(family, fc, all & ~(1 << x), l, r)) return nan;
    const double ml = size_of(g, l), mr = size_of(g, r);
    const double lr = sum_between(g, l, r) / (ml * mr);
    auto with = [&](const double* row, int u) {
      double s = 0;
      for (int y = 0; y < g.k; ++y)
        if (u >> y & 1) s += row[y];
      return s;
    };
    if (!g.split[x]) {
      // One OTU: half of d(x, L) + d(x, R) - d(L, R).
      total += 0.5 * (with(g.pair[x], l) / ml + with(g.pair[x], r) / mr - lr);
      continue;
    }
    double w[5][5], m[5];
    m[1] = g.part_size[x][0];
    m[2] = g.part_size[x][1];
    m[3] = ml;
    m[4] = mr;
    w[1][2] = w[2][1] = g.part_part[x];
    w[1][3] = w[3][1] = with(g.part_pair[x][0], l);
    w[1][4] = w[4][1] = with(g.part_pair[x][0], r);
    w[2][3] = w[3][2] = with(g.part_pair[x][1], l);
    w[2][4] = w[4][2] = with(g.part_pair[x][1], r);
    w[3][4] = w[4][3] = lr * ml * mr;
    total += interior_length(w, m);
  }
  return total;
}

// D of the rearranged rows `changed` within the connected branches `rows`.
double local_delta(const SubtreeAverages& a, const ChMatrix& candidate, const int* rows, int count,
                   const int* changed, int changed_count) {
  Region g;
  if (!region_of(a, rows, count, g) || g.k != count + 3)
    return std::numeric_limits<double>::quiet_NaN();
  int before[3], after[3];
  for (int i = 0; i < count; ++i) {
    before[i] = below_mask(a, g, rows[i]);
    after[i] = before[i];
    for (int j = 0; j < changed_count; ++j)
      if (changed[j] == rows[i]) after[i] = row_mask(a, g, candidate[rows[i]]);
  }
  return local_S(g, after, count) - local_S(g, before, count);
}

// The two interchanges of every interior branch, worked out once: the
// atoms of a one-branch region are its two children, then the side above
// and the sibling.
void fill_swap_deltas(SubtreeAverages& a) {
  for (int s = 0; s < 2; ++s) a.swap_delta[s].assign(a.edges, 0.0);
  for (int e = a.n; e < a.edges; ++e) {
    Region g;
    if (!region_of(a, &e, 1, g) || g.k != 4) continue;
    const int before = 0b0011, with_above = 0b0101, with_sibling = 0b1001;
    const double base = local_S(g, &before, 1);
    a.swap_delta[0][e] = local_S(g, &with_above, 1) - base;
    a.swap_delta[1][e] = local_S(g, &with_sibling, 1) - base;
  }
}

// D of one interchange on row e, read off the candidate's row.
double interchange_delta(const SubtreeAverages& a, const ChMatrix& candidate, int e) {
  const std::vector<int8_t>& row = candidate[e];
  const int g = a.parent[e];
  const int sib = a.child[0][g] == e ? a.child[1][g] : a.child[0][g];
  const bool A = row[a.some_otu[a.child[0][e]]] <= 2, B = row[a.some_otu[a.child[1][e]]] <= 2;
  const bool C = row[0] <= 2, D = row[a.some_otu[sib]] <= 2;
  if (A + B + C + D != 2) return std::numeric_limits<double>::quiet_NaN();
  if (A == B) return 0.0;
  return A == C ? a.swap_delta[0][e] : a.swap_delta[1][e];
}

bool share_node(const SubtreeAverages& a, int e, int f) {
  return e == f || a.parent[e] == a.parent[f] || a.parent[e] == f || a.parent[f] == e;
}

}  // namespace

SubtreeAverages build_subtree_averages(const ChMatrix& tree, const FMatrix& dist, int n) {
  SubtreeAverages a;
  a.n = n;
  a.edges = 2 * n - 3;
  if (n < 4 || static_cast<int>(tree.size()) < a.edges || static_cast<int>(dist.size()) < n)
    return a;
  std::vector<int> pre;
  if (!link_rows(a, tree) || !order_rows(a, pre)) return a;
  fill_means(a, dist, pre);
  fill_swap_deltas(a);
  a.ok = 1;
  return a;
}

int link_tree(SubtreeAverages& a, const ChMatrix& tree, int n) {
  a = SubtreeAverages{};
  a.n = n;
  a.edges = 2 * n - 3;
  if (n < 4 || static_cast<int>(tree.size()) < a.edges) return 0;
  std::vector<int> pre;
  return link_rows(a, tree) && order_rows(a, pre) ? 1 : 0;
}

double S_of_tree(const SubtreeAverages& a) {
  if (!a.ok) return std::numeric_limits<double>::quiet_NaN();
  const int n = a.n;
  double total = 0;
  for (int e = 0; e < a.edges; ++e) {
    const int c0 = a.child[0][e], c1 = a.child[1][e];
    if (e == 0) {
      total += 0.5 * (cell(a, c0, 0) + cell(a, c1, 0) - cell(a, c0, c1));
      continue;
    }
    const int g = a.parent[e];
    const int s = a.child[0][g] == e ? a.child[1][g] : a.child[0][g];
    if (c0 < 0) {
      total += 0.5 * (cell(a, e, g) + cell(a, e, s) - cell(a, g, s));
      continue;
    }
    double w[5][5] = {}, m[5];
    m[1] = a.size[c0];
    m[2] = a.size[c1];
    m[3] = n - a.size[g];
    m[4] = a.size[s];
    const int id[5] = {0, c0, c1, g, s};
    for (int x = 1; x <= 4; ++x)
      for (int y = 1; y <= 4; ++y)
        if (x != y) w[x][y] = m[x] * m[y] * cell(a, id[x], id[y]);
    total += interior_length(w, m);
  }
  return total;
}

int branches_meet(const SubtreeAverages& a, int bran1, int bran2) {
  if (!a.ok || bran1 < 0 || bran2 < 0 || bran1 >= a.edges || bran2 >= a.edges) return 0;
  return share_node(a, bran1, bran2) ? 1 : 0;
}

double delta_S(const SubtreeAverages& a, const ChMatrix& candidate, int bran1, int bran2) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const int n = a.n;
  auto interior = [&](int r) { return r >= n && r < a.edges; };
  if (!a.ok || !interior(bran1) || static_cast<int>(candidate.size()) < a.edges) return nan;
  if (bran2 < 0) return interchange_delta(a, candidate, bran1);
  if (!interior(bran2) || bran2 == bran1) return nan;
  const int changed[2] = {bran1, bran2};
  if (share_node(a, bran1, bran2)) return local_delta(a, candidate, changed, 2, changed, 2);
  // A branch between the two feels both changes.
  const int ends1[2] = {bran1, a.parent[bran1]}, ends2[2] = {bran2, a.parent[bran2]};
  for (int u : ends1)
    for (int v : ends2) {
      int f = -1;
      if (u < a.edges && a.parent[u] == v) f = u;
      if (v < a.edges && a.parent[v] == u) f = v;
      if (f < 0) continue;
      const int rows[3] = {bran1, f, bran2};
      return local_delta(a, candidate, rows, 3, changed, 2);
    }
  return interchange_delta(a, candidate, bran1) + interchange_delta(a, candidate, bran2);
}

// ---- split index ----

namespace {

// XOR of the labels of the cells with a code in [lo, hi], and the four
// codes' sums at once: every neighbour repair needs them for a whole row.
struct LabelSums {
  uint64_t (*between)(const int8_t* r, const uint64_t* l, int n, int lo, int hi);
  void (*by_code)(const int8_t* r, const uint64_t* l, int n, uint64_t h[5]);
};

uint64_t between_plain(const int8_t* r, const uint64_t* l, int n, int lo, int hi) {
  uint64_t h = 0;
  for (int i = 0; i < n; ++i) h ^= l[i] & (0 - static_cast<uint64_t>(r[i] >= lo && r[i] <= hi));
  return h;
}

void by_code_plain(const int8_t* r, const uint64_t* l, int n, uint64_t h[5]) {
  uint64_t h1 = 0, h2 = 0, h3 = 0, h4 = 0;
  for (int i = 0; i < n; ++i) {
    const int8_t c = r[i];
    const uint64_t li = l[i];
    h1 ^= li & (0 - static_cast<uint64_t>(c == 1));
    h2 ^= li & (0 - static_cast<uint64_t>(c == 2));
    h3 ^= li & (0 - static_cast<uint64_t>(c == 3));
    h4 ^= li & (0 - static_cast<uint64_t>(c == 4));
  }
  h[1] ^= h1;
  h[2] ^= h2;
  h[3] ^= h3;
  h[4] ^= h4;
}

#ifdef INCREMENTAL_S_AVX2
typedef long long Quad __attribute__((vector_size(32)));

__attribute__((target("avx2"))) inline Quad codes_at(const int8_t* r) {
  int32_t four;
  std::memcpy(&four, r, sizeof four);
  return reinterpret_cast<Quad>(_mm256_cvtepi8_epi64(_mm_cvtsi32_si128(four)));
}

__attribute__((target("avx2"))) inline Quad labels_at(const uint64_t* l) {
  Quad q;
  std::memcpy(&q, l, sizeof q);
  return q;
}

__attribute__((target("avx2"))) uint64_t xor_lanes(Quad q) {
  return static_cast<uint64_t>(q[0] ^ q[1] ^ q[2] ^ q[3]);
}

__attribute__((target("avx2"))) uint64_t between_avx2(const int8_t* r, const uint64_t* l, int n,
                                                      int lo, int hi) {
  const Quad below = {lo - 1, lo - 1, lo - 1, lo - 1}, above = {hi + 1, hi + 1, hi + 1, hi + 1};
  Quad acc{};
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const Quad c = codes_at(r + i);
    acc ^= labels_at(l + i) & ((c > below) & (above > c));
  }
  return xor_lanes(acc) ^ between_plain(r + i, l + i, n - i, lo, hi);
}

__attribute__((target("avx2"))) void by_code_avx2(const int8_t* r, const uint64_t* l, int n,
                                                  uint64_t h[5]) {
  const Quad one = {1, 1, 1, 1}, two = one + one, three = two + one, four = two + two;
  Quad a1{}, a2{}, a3{}, a4{};
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const Quad c = codes_at(r + i), li = labels_at(l + i);
    a1 ^= li & (c == one);
    a2 ^= li & (c == two);
    a3 ^= li & (c == three);
    a4 ^= li & (c == four);
  }
  h[1] ^= xor_lanes(a1);
  h[2] ^= xor_lanes(a2);
  h[3] ^= xor_lanes(a3);
  h[4] ^= xor_lanes(a4);
  by_code_plain(r + i, l + i, n - i, h);
}

#endif

LabelSums choose_label_sums() {
#ifdef INCREMENTAL_S_AVX2
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return {between_avx2, by_code_avx2};
#endif
  return {between_plain, by_code_plain};
}

const LabelSums label_sums = choose_label_sums();

// The side of row with codes in [lo, hi], named by the side without OTU 0.
uint64_t side_key(const SplitIndex& x, const std::vector<int8_t>& row, int lo, int hi) {
  const uint64_t h = label_sums.between(row.data(), x.label.data(), x.n, lo, hi);
  return row[0] >= lo && row[0] <= hi ? h ^ x.label[x.n] : h;
}

std::size_t home(const SplitIndex& x, uint64_t key) {
  return static_cast<std::size_t>(key) & (x.slot.size() - 1);
}

// Sixteen cells at a time (a comparison gives -1 or 0 per cell).
typedef int8_t Cells __attribute__((vector_size(16)));

// 1 when {code in master} is one side of row g's split (codes 1, 2 | 3, 4).
bool same_split(const int8_t* m, const int8_t* g, int n, int code) {
  const int8_t flip = (m[0] == code) != (g[0] >= 3) ? -1 : 0;
  Cells vcode, vtwo, vflip, differ{};
  for (int lane = 0; lane < 16; ++lane) vcode[lane] = static_cast<int8_t>(code);
  vtwo = vcode - vcode + 2;
  vflip = vcode - vcode + flip;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    Cells a, b;
    std::memcpy(&a, m + i, sizeof a);
    std::memcpy(&b, g + i, sizeof b);
    differ |= static_cast<Cells>(a == vcode) ^ static_cast<Cells>(b > vtwo) ^ vflip;
  }
  uint64_t w[2];
  std::memcpy(w, &differ, sizeof w);
  if (w[0] | w[1]) return false;
  for (; i < n; ++i)
    if (((m[i] == code) != (g[i] >= 3)) != (flip != 0)) return false;
  return true;
}

int slot_of(const SplitIndex& x, uint64_t key, const ChMatrix& tree, int master, int code,
            int except) {
  const std::size_t mask = x.slot.size() - 1;
  for (std::size_t p = home(x, key);; p = (p + 1) & mask) {
    const int r = x.slot[p];
    if (r < 0) return -1;
    if (x.key[r - x.n] != key || r == except) continue;
    // Labels can collide: the row must really have that split.
    const int8_t* m = tree[master].data();
    const int8_t* g = tree[r].data();
    if (same_split(m, g, x.n, code)) return r;
  }
}

void put(SplitIndex& x, int row) {
  const std::size_t mask = x.slot.size() - 1;
  std::size_t p = home(x, x.key[row - x.n]);
  while (x.slot[p] >= 0) p = (p + 1) & mask;
  x.slot[p] = row;
}

// Takes the row out, shifting back the rows probed past its place.
void take(SplitIndex& x, int row) {
  const std::size_t mask = x.slot.size() - 1;
  std::size_t p = home(x, x.key[row - x.n]);
  while (x.slot[p] != row) {
    if (x.slot[p] < 0) return;
    p = (p + 1) & mask;
  }
  x.slot[p] = -1;
  for (std::size_t q = (p + 1) & mask; x.slot[q] >= 0; q = (q + 1) & mask) {
    const std::size_t h = home(x, x.key[x.slot[q] - x.n]);
    // The entry at q may move to the hole at p unless its home lies in (p, q].
    const bool stays = p <= q ? (p < h && h <= q) : (p < h || h <= q);
    if (stays) continue;
    x.slot[p] = x.slot[q];
    x.slot[q] = -1;
    p = q;
  }
}

}  // namespace

SplitIndex index_splits(const ChMatrix& tree, int n) {
  SplitIndex x;
  x.n = n;
  x.label.resize(n + 1);
  uint64_t all = 0;
  for (int i = 0; i < n; ++i) all ^= x.label[i] = label(i);
  x.label[n] = all;
  const int rows = n >= 4 ? n - 3 : 0;
  x.key.resize(rows);
  std::size_t size = 16;
  while (size < 4 * static_cast<std::size_t>(rows)) size *= 2;
  x.slot.assign(size, -1);
  for (int k = 0; k < rows; ++k) {
    x.key[k] = side_key(x, tree[n + k], 1, 2);
    put(x, n + k);
  }
  return x;
}

void index_row(SplitIndex& x, const ChMatrix& tree, int row) {
  if (row < x.n || row - x.n >= static_cast<int>(x.key.size())) return;
  if (static_cast<int>(tree[row].size()) != x.n) return;
  take(x, row);
  x.key[row - x.n] = side_key(x, tree[row], 1, 2);
  put(x, row);
}

int row_of_cluster(const SplitIndex& x, const ChMatrix& tree, int master, int code, int except) {
  // An index of another data set's tree knows nothing of this one.
  if (x.key.empty() || static_cast<int>(tree[master].size()) != x.n) return -1;
  const uint64_t key = side_key(x, tree[master], code, code);
  return slot_of(x, key, tree, master, code, except);
}

void cluster_keys(const SplitIndex& x, const ChMatrix& tree, int master, uint64_t keys[5]) {
  keys[0] = keys[1] = keys[2] = keys[3] = keys[4] = 0;
  if (x.key.empty() || static_cast<int>(tree[master].size()) != x.n) return;
  const int8_t* r = tree[master].data();
  label_sums.by_code(r, x.label.data(), x.n, keys);
  if (r[0] >= 1 && r[0] <= 4) keys[r[0]] ^= x.label[x.n];
}

int row_of_key(const SplitIndex& x, const ChMatrix& tree, int master, int code, uint64_t key,
               int except) {
  if (x.key.empty() || static_cast<int>(tree[master].size()) != x.n) return -1;
  return slot_of(x, key, tree, master, code, except);
}

SplitIndex ME_splits;

SubtreeAverages ME_averages;

namespace {
double ME_S = 0;
double pending_delta = std::numeric_limits<double>::quiet_NaN();
}  // namespace

int adopt_ME_averages() {
  // The old table goes first: two of them at once would double the peak.
  drop_ME_averages();
  ME_splits = index_splits(branch, number_of_OTU);
  ME_averages = build_subtree_averages(branch, d, number_of_OTU);
  ME_S = ME_averages.ok ? S_of_tree(ME_averages) : 0;
  return ME_averages.ok;
}

void drop_ME_averages() {
  ME_splits = SplitIndex{};
  ME_averages = SubtreeAverages{};
  ME_S = 0;
  pending_delta = std::numeric_limits<double>::quiet_NaN();
}

double candidate_delta(int bran1, int bran2) {
  if (!ME_averages.ok || ME_averages.n != number_of_OTU)
    return std::numeric_limits<double>::quiet_NaN();
  return delta_S(ME_averages, branch, bran1, bran2);
}

void set_candidate_rows(int bran1, int bran2) {
  pending_delta = candidate_delta(bran1, bran2);
}

int candidate_clearly_worse() {
  return !std::isnan(pending_delta) && pending_delta >= screening_margin() ? 1 : 0;
}

double take_candidate_delta() {
  const double D = pending_delta;
  pending_delta = std::numeric_limits<double>::quiet_NaN();
  return D;
}

double quick_D_error_bound() {
  return 2e-6 * std::fabs(ME_S) + 1e-30;
}

double screening_margin() {
  return quick_D_error_bound() - static_cast<double>(adoption_tolerance());
}

}  // namespace fen
