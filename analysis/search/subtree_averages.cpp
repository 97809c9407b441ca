/*
 * Checks that coded branch rows form one tree, hangs it from OTU 0, tabulates mean distances
 * between its subtrees and uses them to price interchanges on one or two interior branches.
 * build_subtree_averages links the rows, orders them, fills the means and then the swap deltas, in
 * that order because each step reads what the previous one left; ok is set last. delta_S then
 * answers a one-branch change from swap_delta, a change of two nearby branches by comparing
 * local_S before and after on a small Region of atoms, and a change of two distant branches by
 * adding two swap_delta values. NaN is returned where these routines cannot give a value.
 */
#include "analysis/search/subtree_averages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "analysis/search/label_sums.h"

namespace fen {

namespace {

// One row's groups by code: label sum, size and an OTU of each.
struct Groups {
  // Index 0 is kept for bad cells, so the codes 1..4 index these arrays directly.
  uint64_t hash[5] = {};
  int count[5] = {};
  int last[5] = {-1, -1, -1, -1, -1};
};

// XOR makes a group's hash independent of the order of its OTUs, and the hash of two disjoint
// groups together is the XOR of their hashes. link_rows relies on this to name a whole side from
// its two groups.
Groups groups_of(const std::vector<int8_t>& row, int n, const std::vector<uint64_t>& labels) {
  Groups g;
  for (int i = 0; i < n; ++i) {
    const int c = row[i];
    if (c < 1 || c > 4) {
      g.count[0] = 1;  // a cell outside 1..4: not a tree
      continue;
    }
    g.hash[c] ^= labels[static_cast<std::size_t>(i)];
    ++g.count[c];
    g.last[c] = i;
  }
  return g;
}

// A subtree occupies consecutive preorder positions, so ancestry is a range test. With first[top]
// = 3 and span[top] = 5, the branches at positions 3 to 7 are below top, top itself included.
bool below(const SubtreeAverages& a, int top, int e) {
  return a.first[top] <= a.first[e] && a.first[e] < a.first[top] + a.span[top];
}

// The table is row-major and both [e][f] and [f][e] are filled, so callers may give the two
// branches in either order.
double& cell(SubtreeAverages& a, int e, int f) {
  return a.mean[static_cast<std::size_t>(e) * a.edges + f];
}
double cell(const SubtreeAverages& a, int e, int f) {
  return a.mean[static_cast<std::size_t>(e) * a.edges + f];
}

// Parent and child links from the rows; 0 when they are not one tree.
int link_rows(SubtreeAverages& a, const ChMatrix& tree) {
  const int n = a.n, E = a.edges;
  // Maps the hash of an interior row's side without OTU 0 to that row. Single OTUs are not
  // entered, because their row number is the OTU number.
  std::unordered_map<uint64_t, int> row_of_group;
  std::vector<Groups> groups(E);
  std::vector<int> low(E, 0), high(E, 0);  // the codes of the side without OTU 0
  std::vector<uint64_t> labels(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) labels[static_cast<std::size_t>(i)] = otu_label(i);
  for (int r = 0; r < E; ++r) {
    if (static_cast<int>(tree[r].size()) < n) return 0;
    groups[r] = groups_of(tree[r], n, labels);
    const Groups& g = groups[r];
    if (g.count[0]) return 0;
    if (r < n) {
      // An OTU's row must hold that OTU alone under code 1 and use no code 4. Only row 0 must also
      // fill codes 2 and 3, because those two groups become the branches below the root; the other
      // OTU rows have nothing below them and get no children.
      if (g.count[1] != 1 || g.last[1] != r || g.count[4] != 0) return 0;
      if (r == 0) {
        if (g.count[2] == 0 || g.count[3] == 0) return 0;
        low[r] = 2;
        high[r] = 3;
      }
      continue;
    }
    // An interior branch has two groups at each end, so an empty group means the row is not a
    // branch of a bifurcating tree.
    for (int c = 1; c <= 4; ++c)
      if (g.count[c] == 0) return 0;
    // Codes 1 and 2 lie on one side and 3 and 4 on the other. If OTU 0 has code 2, for instance,
    // the side below the branch is codes 3 and 4.
    const bool zero_low = tree[r][0] <= 2;
    low[r] = zero_low ? 3 : 1;
    high[r] = zero_low ? 4 : 2;
    const uint64_t h = g.hash[low[r]] ^ g.hash[high[r]];
    // Two rows with the same side below would be the same branch twice, so the second insertion
    // fails the whole tree.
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
      // A group of one OTU leads to that OTU's own row; a larger one must be the complete lower
      // side of some interior row.
      if (g.count[c] == 1) {
        x = g.last[c];
      } else {
        auto it = row_of_group.find(g.hash[c]);
        if (it != row_of_group.end()) x = it->second;
      }
      // Rejects a group with no matching row (-1), OTU 0 as a child, and a branch that already has
      // a parent. After this every linked branch has exactly one parent.
      if (x <= 0 || a.parent[x] >= 0) return 0;
      a.child[s][r] = x;
      a.parent[x] = r;
    }
  }
  // The root's parent is the value one past the last branch, which stands for the node of OTU 0.
  // It must not be used as an index into the per-branch vectors.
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
    // Meeting a branch a second time means the links do not form a tree; stopping here also keeps
    // the walk finite.
    if (a.first[e] >= 0) return 0;
    a.first[e] = static_cast<int>(pre.size());
    pre.push_back(e);
    // The second child is pushed first so that the first child is popped, and numbered, first.
    for (int s = 1; s >= 0; --s)
      if (a.child[s][e] >= 0) stack.push_back(a.child[s][e]);
  }
  // Rows linked among themselves but not to the root would be left out of the walk, so the count
  // must match.
  if (static_cast<int>(pre.size()) != E) return 0;
  // Reversed preorder visits children before their parent, so both children's sizes and spans are
  // ready when they are added.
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

// Every entry is a size-weighted average of entries filled earlier, so the order of the three
// passes matters: disjoint lower sides first, then each lower side against OTU 0, then against the
// upper sides from the root downwards.
void fill_means(SubtreeAverages& a, const FMatrix& dist, const std::vector<int>& pre) {
  const int E = a.edges, n = a.n;
  a.mean.assign(static_cast<std::size_t>(E) * E, 0.0);
  // Only the upper triangle of dist is read, so the smaller OTU number must come first.
  auto d_of = [&](int x, int y) -> double { return x < y ? dist[x][y] : dist[y][x]; };
  std::vector<int> post(pre.rbegin(), pre.rend());  // children before parents
  // Disjoint below-sides, by splitting whichever side is not one OTU.
  for (int e : post) {
    const int e0 = a.child[0][e], e1 = a.child[1][e];
    for (int f : post) {
      // Nested branches have overlapping lower sides; their entries mean lower side against upper
      // side and are filled by the later passes.
      if (below(a, e, f) || below(a, f, e)) continue;
      double v;
      if (e0 >= 0) {
        // Splitting e needs the rows of its children, which come earlier in post. When e is a
        // single OTU, f is split instead, and its children were reached earlier in the inner loop.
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
    // The upper side of branch 0 is OTU 0 alone, so column 0 holds the mean distance from each
    // lower side to OTU 0. These values start the downward pass.
    cell(a, e, 0) = cell(a, 0, e) = v;
  }
  for (int f : pre) {
    if (f == 0) continue;
    const int g = a.parent[f];
    const int s = a.child[0][g] == f ? a.child[1][g] : a.child[0][g];
    // The upper side of f is the upper side of its parent g joined with the lower side of its
    // sibling s. With n = 10, size[g] = 4 and size[s] = 1, f has 3 OTUs and the weights are 6 and
    // 1 out of 7.
    const double wg = n - a.size[g], ws = a.size[s], w = n - a.size[f];
    // Runs over f and everything below it, since exactly these lower sides are disjoint from the
    // upper side of f. The entry [f][f] becomes the mean across branch f itself.
    for (int p = a.first[f]; p < a.first[f] + a.span[f]; ++p) {
      const int e = pre[p];
      const double v = (wg * cell(a, e, g) + ws * cell(a, e, s)) / w;
      cell(a, e, f) = cell(a, f, e) = v;
    }
  }
}

// ---- the few subtrees around a rearranged place ----

struct Atom {
  // A subtree treated as one indivisible unit, given by a branch and the side of it that is meant.
  // A rearrangement moves atoms whole and leaves their insides alone.
  int edge = 0;
  bool up = false;  // the side with OTU 0
};

// The two sides of a branch add up to n, so the upper size needs no field of its own.
int atom_size(const SubtreeAverages& a, Atom x) {
  return x.up ? a.n - a.size[x.edge] : a.size[x.edge];
}
// One OTU can stand for the whole atom when a candidate's codes are read, because all OTUs of an
// atom stay together.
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
  // Above branch 0 there is only OTU 0, which cannot be split. Elsewhere the upper side divides
  // into the parent's upper side and the sibling's lower side.
  if (e == 0) return 0;
  const int g = a.parent[e];
  out[0] = {g, true};
  out[1] = {a.child[0][g] == e ? a.child[1][g] : a.child[0][g], false};
  return 2;
}

// Nodes are named by the branch above them; a.edges is OTU 0.
int incident(const SubtreeAverages& a, int v, int out[3]) {
  // OTU 0 is a leaf and touches only branch 0. An interior node touches the branch above it and
  // the two below.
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

// Enough for three connected interior branches: they have 4 nodes with 3 branch ends each, 12 in
// all, of which 6 belong to the three branches and 6 lead to atoms.
constexpr int kMaxAtoms = 6;

// Distances are kept as sums rather than means, so the sum for any union of atoms is a plain
// addition and is divided by the sizes only at the end.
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

// The up flags are not needed here. For two disjoint atoms the table entry of their branches
// already holds the mean for the right sides, provided x and y do not overlap.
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
    // A branch joins the node named after itself to the node named after its parent. Connected
    // branches share nodes, so each node is listed once.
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
      // A branch that names the node is the one above it, so its far side holds OTU 0 and the atom
      // is an upper side; the node's other branches lead down.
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
    // An atom of several OTUs also needs its two parts, because the length of the branch leading
    // to it depends on the groups at its far end.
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
  // An upper atom contains OTU 0 and so is never on the lower side of a branch.
  int m = 0;
  for (int x = 0; x < g.k; ++x)
    if (!g.atom[x].up && below(a, e, g.atom[x].edge)) m |= 1 << x;
  return m;
}

// Atoms on the codes-1-and-2 side of a row of the candidate.
template <class Cells>
int row_mask(const SubtreeAverages& a, const Region& g, const Cells& cells, int row) {
  // One cell per atom is read. Which side gets codes 1 and 2 does not matter, since local_S uses
  // each split together with its complement.
  int m = 0;
  for (int x = 0; x < g.k; ++x)
    if (cells(row, atom_otu(a, g.atom[x])) <= 2) m |= 1 << x;
  return m;
}

// u and v must have no atom in common, as pair is left at 0 on its diagonal.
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
  // The weight balances the two pairings by group size. With four single OTUs alpha is 2 / 4 =
  // 0.5; distances of 2 within both pairs and 3 across then give 0.5 * (3 + 3 - 2 - 2) = 1.
  const double alpha = (m[1] * m[4] + m[2] * m[3]) / ((m[1] + m[2]) * (m[3] + m[4]));
  return 0.5 * (alpha * (mean(1, 3) + mean(2, 4)) + (1.0 - alpha) * (mean(1, 4) + mean(2, 3)) -
                mean(1, 2) - mean(3, 4));
}

// The two largest clusters of the local tree strictly inside `c`; 0 if
// they do not split it.
int halves(const int* family, int count, int c, int& h1, int& h2) {
  // Finds the two groups that meet at the end of a branch whose side is c. With c = 0b00111 and
  // the family holding 0b00011 and the single atoms, the maximal clusters inside are 0b00011 and
  // 0b00100.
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
    // The same cluster may be in the family twice, for example when two splits are equal; it
    // counts once.
    bool dup = false;
    for (int t = 0; t < got; ++t) dup = dup || found[t] == x;
    if (dup) continue;
    if (got == 2) return 0;
    found[got++] = x;
  }
  // The two clusters must be disjoint and together fill c, otherwise the splits do not form a
  // bifurcating tree here.
  if (got != 2 || (found[0] & found[1]) || (found[0] | found[1]) != c) return 0;
  h1 = found[0];
  h2 = found[1];
  return 1;
}

// Sum of the lengths of the local tree's branches (its splits and the
// branches to the atoms). NaN if the splits are not a tree on the atoms.
double local_S(const Region& g, const int* splits, int count) {
  // Each split enters the family with its complement, so halves can look from either end of a
  // branch.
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
    // A split with fewer than two atoms on a side would be an atom's own branch or no branch at
    // all, not an interior one.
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
  // The branches leading to the atoms are measured too, because a rearrangement changes the two
  // groups at their near end even though the atoms stay whole.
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
    // Groups 1 and 2 are the atom's two parts and groups 3 and 4 the halves of everything else. lr
    // is a mean, so it is multiplied back into a sum for interior_length.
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
template <class Cells>
double local_delta(const SubtreeAverages& a, const Cells& candidate, const int* rows, int count,
                   const int* changed, int changed_count) {
  Region g;
  // Connected interior branches have exactly count + 3 atoms; any other number means the rows are
  // not such a set.
  if (!region_of(a, rows, count, g) || g.k != count + 3)
    return std::numeric_limits<double>::quiet_NaN();
  int before[3], after[3];
  for (int i = 0; i < count; ++i) {
    before[i] = below_mask(a, g, rows[i]);
    // Branches in the region that were not rearranged keep their old split and are not read from
    // the candidate, whose neighbouring rows may still be unrepaired.
    after[i] = before[i];
    for (int j = 0; j < changed_count; ++j)
      if (changed[j] == rows[i]) after[i] = row_mask(a, g, candidate, rows[i]);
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
    // Bits 0 and 1 are the children of e, bit 2 the side above and bit 3 the sibling, following
    // the order in which region_of visits the nodes. 0b0101 therefore pairs the first child with
    // the side above.
    const int before = 0b0011, with_above = 0b0101, with_sibling = 0b1001;
    const double base = local_S(g, &before, 1);
    a.swap_delta[0][e] = local_S(g, &with_above, 1) - base;
    a.swap_delta[1][e] = local_S(g, &with_sibling, 1) - base;
  }
}

// D of one interchange on row e, read off the candidate's row.
template <class Cells>
double interchange_delta(const SubtreeAverages& a, const Cells& candidate, int e) {
  const int g = a.parent[e];
  const int sib = a.child[0][g] == e ? a.child[1][g] : a.child[0][g];
  const bool A = candidate(e, a.some_otu[a.child[0][e]]) <= 2;
  const bool B = candidate(e, a.some_otu[a.child[1][e]]) <= 2;
  const bool C = candidate(e, 0) <= 2, D = candidate(e, a.some_otu[sib]) <= 2;
  // Two of the four subtrees must be on each side, or the row is not an interchange on e.
  if (A + B + C + D != 2) return std::numeric_limits<double>::quiet_NaN();
  // The children still together means the split is unchanged. Only equality of sides is compared,
  // so codes 1, 3, 2, 4 for A, B, C, D put A with C and select swap_delta[0], as would the same
  // split with its sides swapped.
  if (A == B) return 0.0;
  return A == C ? a.swap_delta[0][e] : a.swap_delta[1][e];
}

// Covers the same branch, two siblings, and a branch directly above or below the other.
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
  // Clears what an earlier tree left, means and ok included, so that old averages cannot be used
  // with the new links.
  a = SubtreeAverages{};
  a.n = n;
  a.edges = 2 * n - 3;
  if (n < 4 || static_cast<int>(tree.size()) < a.edges) return 0;
  std::vector<int> pre;
  return link_rows(a, tree) && order_rows(a, pre) ? 1 : 0;
}

// Each branch length is read from the groups at its ends, with the same formulas as local_S but
// over the whole tree, at constant cost per branch.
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
    // Entry 3 is the parent branch, whose table entries with c0, c1 and s refer to its upper side
    // because those three lie below it.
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

namespace {

template <class Cells>
double delta_of(const SubtreeAverages& a, const Cells& candidate, int bran1, int bran2) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const int n = a.n;
  auto interior = [&](int r) { return r >= n && r < a.edges; };
  if (!a.ok || !interior(bran1)) return nan;
  // A single interchange needs no region, as both possible results were worked out when the
  // averages were built.
  if (bran2 < 0) return interchange_delta(a, candidate, bran1);
  if (!interior(bran2) || bran2 == bran1) return nan;
  const int changed[2] = {bran1, bran2};
  // Two branches sharing a node form a region of five atoms; both rows are taken from the
  // candidate.
  if (share_node(a, bran1, bran2)) return local_delta(a, candidate, changed, 2, changed, 2);
  // A branch between the two feels both changes.
  const int ends1[2] = {bran1, a.parent[bran1]}, ends2[2] = {bran2, a.parent[bran2]};
  for (int u : ends1)
    for (int v : ends2) {
      int f = -1;
      // Node u is joined to node v by branch u when v is the parent of u, and by branch v in the
      // opposite case. The bounds keep the node of OTU 0 from being used as an index.
      if (u < a.edges && a.parent[u] == v) f = u;
      if (v < a.edges && a.parent[v] == u) f = v;
      if (f < 0) continue;
      const int rows[3] = {bran1, f, bran2};
      return local_delta(a, candidate, rows, 3, changed, 2);
    }
  // With no branch touching both, the two interchanges change the lengths of separate sets of
  // branches, so their differences add up.
  return interchange_delta(a, candidate, bran1) + interchange_delta(a, candidate, bran2);
}

}  // namespace

int branches_apart(const SubtreeAverages& a, int bran1, int bran2) {
  // Uses the same joining test as delta_of, so a result of 1 marks the pairs for which delta_of
  // adds the two single values. The two must be changed together.
  if (!branches_meet(a, bran1, bran2) && bran1 != bran2) {
    const int ends1[2] = {bran1, a.parent[bran1]}, ends2[2] = {bran2, a.parent[bran2]};
    for (int u : ends1)
      for (int v : ends2)
        if ((u < a.edges && a.parent[u] == v) || (v < a.edges && a.parent[v] == u)) return 0;
    return 1;
  }
  return 0;
}

double better_interchange(const SubtreeAverages& a, int e) {
  const double x = a.swap_delta[0][e], y = a.swap_delta[1][e];
  // Tested explicitly because std::min(x, y) returns x when only y is NaN, which would hide the
  // unknown value.
  if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
  return std::min(x, y);
}

double delta_S(const SubtreeAverages& a, const ChMatrix& candidate, int bran1, int bran2) {
  // A candidate with fewer rows than the tree has branches is refused before its cells are read.
  if (static_cast<int>(candidate.size()) < a.edges) return std::numeric_limits<double>::quiet_NaN();
  return delta_of(
      a, [&](int row, int otu) { return static_cast<int>(candidate[row][otu]); }, bran1, bran2);
}

// Shares delta_of with the matrix version, so a caller can price a candidate without building its
// rows; code must answer for the rows bran1 and bran2.
double delta_S(const SubtreeAverages& a, const CellReader& cells, int bran1, int bran2) {
  return delta_of(
      a, [&](int row, int otu) { return cells.code(cells.context, row, otu); }, bran1, bran2);
}

}  // namespace fen
