#include "analysis/search/difference_coefficients.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/search/incremental_s.h"
#include "analysis/trees/least_squares.h"
#include "platform/thread_pool.h"

namespace fen {

namespace {

inline int code_of(int8_t c) {
  return c >= 1 && c <= 4 ? c : 0;
}

// One row seen from the leaf order: its groups as runs of positions and the
// coefficient between each two groups.
struct RowGroups {
  int count = 0;         // 3 for an OTU's row, else 4
  int lo[4], hi[4];      // first run of each group
  int lo2 = 0, hi2 = 0;  // second run of the last group (the side above)
  float value[4][4] = {};
};

struct Layout {
  SubtreeAverages tree;
  std::vector<int> sibling;
  std::vector<int> pos;     // leaf position of each OTU
  std::vector<int> otu;     // OTU at each position
  std::vector<int> lo, hi;  // positions below each branch
  std::vector<RowGroups> rows;
};
Layout held;  // of the tree in branch
std::vector<std::vector<float>> acc_of_thread;

// Coefficients a worker worked out for the next study (null: none).
const FMatrix* offered = nullptr;

// Leaf positions (OTU 0 first, the rest in preorder) and each branch's run.
void lay_out(Layout& lay) {
  const SubtreeAverages& a = lay.tree;
  const int n = a.n, E = a.edges;
  std::vector<int> pre(E);
  for (int e = 0; e < E; ++e) pre[a.first[e]] = e;
  lay.sibling.assign(E, -1);
  lay.pos.assign(n, 0);
  lay.lo.assign(E, 0);
  lay.hi.assign(E, 0);
  int next = 1;
  for (int e : pre) {
    if (e != 0) {
      const int p = a.parent[e];
      lay.sibling[e] = a.child[0][p] == e ? a.child[1][p] : a.child[0][p];
    }
    if (e != 0 && a.child[0][e] < 0) lay.pos[e] = next++;
  }
  lay.otu.assign(n, 0);
  for (int x = 0; x < n; ++x) lay.otu[lay.pos[x]] = x;
  // A branch's leaves are contiguous in preorder.
  for (int q = E - 1; q >= 0; --q) {
    const int e = pre[q];
    if (a.child[0][e] < 0 && e != 0) {
      lay.lo[e] = lay.pos[e];
      lay.hi[e] = lay.pos[e] + 1;
    } else {
      const int c0 = a.child[0][e], c1 = a.child[1][e];
      lay.lo[e] = std::min(lay.lo[c0], lay.lo[c1]);
      lay.hi[e] = std::max(lay.hi[c0], lay.hi[c1]);
    }
  }
}

// The groups of row e by the tree, their codes read from the row; false
// when the row does not split the OTUs so, with the codes its coefficients
// expect (then some pair's coefficient would come from elsewhere).
bool read_row(const Layout& lay, int e, const std::vector<int8_t>& row, RowGroups& g) {
  const SubtreeAverages& a = lay.tree;
  const int n = a.n;
  auto set = [&g](int k, int lo, int hi) {
    g.lo[k] = lo;
    g.hi[k] = hi;
  };
  g = RowGroups{};
  if (e < n) {
    g.count = 3;
    if (e == 0) {
      set(0, 0, 1);
      set(1, lay.lo[a.child[0][0]], lay.hi[a.child[0][0]]);
      set(2, lay.lo[a.child[1][0]], lay.hi[a.child[1][0]]);
    } else {
      const int p = a.parent[e];
      set(0, lay.pos[e], lay.pos[e] + 1);
      set(1, lay.lo[lay.sibling[e]], lay.hi[lay.sibling[e]]);
      set(2, 0, lay.lo[p]);
      g.lo2 = lay.hi[p];
      g.hi2 = n;
    }
  } else {
    g.count = 4;
    const int p = a.parent[e];
    set(0, lay.lo[a.child[0][e]], lay.hi[a.child[0][e]]);
    set(1, lay.lo[a.child[1][e]], lay.hi[a.child[1][e]]);
    set(2, lay.lo[lay.sibling[e]], lay.hi[lay.sibling[e]]);
    set(3, 0, lay.lo[p]);
    g.lo2 = lay.hi[p];
    g.hi2 = n;
  }
  // Every OTU is in exactly one run; each group one code.
  int code[4] = {-1, -1, -1, -1};
  auto run_is = [&](int k, int lo, int hi) {
    for (int p = lo; p < hi; ++p) {
      const int c = code_of(row[lay.otu[p]]);
      if (code[k] < 0) code[k] = c;
      if (c == 0 || c != code[k]) return false;
    }
    return true;
  };
  for (int k = 0; k < g.count; ++k)
    if (!run_is(k, g.lo[k], g.hi[k])) return false;
  if (!run_is(g.count - 1, g.lo2, g.hi2)) return false;
  if (e < n) {
    if (code[0] != 1 || code[1] < 2 || code[2] < 2 || code[1] > 3 || code[2] > 3 ||
        code[1] == code[2])
      return false;
  } else {
    const bool low_below = code[0] <= 2;
    for (int k = 0; k < 4; ++k)
      if (code[k] < 0 || (code[k] <= 2) != (k < 2 ? low_below : !low_below)) return false;
    if (code[0] == code[1] || code[2] == code[3]) return false;
  }
  const BranchCoefficients bc = row_coefficients(row, n, e < n);
  for (int k = 0; k < g.count; ++k)
    for (int m = 0; m < g.count; ++m) g.value[k][m] = bc.table[code[k]][code[m]];
  return true;
}

// Four floats at a time: each lane is the same float add as one at a time,
// and plain loops are not vectorised at every optimisation level.
typedef float Floats __attribute__((vector_size(16)));

inline void add_run(float* acc, int lo, int hi, float v) {
  int p = lo;
  const Floats vv = {v, v, v, v};
  for (; p + 8 <= hi; p += 8) {
    Floats x, y;
    std::memcpy(&x, acc + p, sizeof x);
    std::memcpy(&y, acc + p + 4, sizeof y);
    x += vv;
    y += vv;
    std::memcpy(acc + p, &x, sizeof x);
    std::memcpy(acc + p + 4, &y, sizeof y);
  }
  for (; p < hi; ++p) acc[p] += v;
}

// Row i of the candidate's sums, by leaf position, into acc (n floats).
void sums_of(const Layout& lay, int i, float* acc) {
  const int E = lay.tree.edges;
  const int p = lay.pos[i];
  std::fill(acc, acc + lay.tree.n, 0.0f);
  for (int b = 0; b < E; ++b) {
    const RowGroups& g = lay.rows[b];
    int k = 0;
    while (k < g.count - 1 && !(g.lo[k] <= p && p < g.hi[k])) ++k;
    const int last = g.count - 1;
    for (int m = 0; m < g.count; ++m) {
      if (m == k) continue;  // 0: the float stays as it is
      const float v = g.value[k][m];
      if (v == 0.0f) continue;
      add_run(acc, g.lo[m], g.hi[m], v);
      if (m == last) add_run(acc, g.lo2, g.hi2, v);
    }
  }
}

// The rows of the tree laid out; false when they are not one tree the way a
// search's rows are.
bool lay_tree(Layout& lay, const ChMatrix& tree, int n) {
  const int E = 2 * n - 3;
  if (n < 4 || static_cast<int>(tree.size()) < E) return false;
  for (int r = 0; r < E; ++r)
    if (static_cast<int>(tree[r].size()) < n) return false;
  if (!link_tree(lay.tree, tree, n)) return false;
  lay_out(lay);
  lay.rows.resize(E);
  for (int r = 0; r < E; ++r)
    if (!read_row(lay, r, tree[r], lay.rows[r])) return false;
  return true;
}

}  // namespace

int coefficients_of_D_by_groups() {
  const int n = number_of_OTU;
  if (offered) {
    const FMatrix& upper = *offered;
    offered = nullptr;
    for (int i = 0; i < n; ++i)
      std::copy(upper[i].begin() + i + 1, upper[i].begin() + n, l_y[i].begin() + i + 1);
    return 1;
  }
  if (static_cast<int>(l_y.size()) < n || !lay_tree(held, branch, n)) return 0;
  acc_of_thread.resize(static_cast<std::size_t>(plat::thread_count()));
  for (std::vector<float>& acc : acc_of_thread) acc.resize(static_cast<std::size_t>(n));
  // Rows of l_y on all threads: each pair's sum is its own.
  plat::parallel_for(n - 1, 4, [](int lo, int hi, int slot) {
    const int n = held.tree.n;
    float* acc = acc_of_thread[static_cast<std::size_t>(slot)].data();
    for (int i = lo; i < hi; ++i) {
      sums_of(held, i, acc);
      std::vector<float>& row = l_y[i];
      for (int j = i + 1; j < n; ++j) row[j] = acc[held.pos[j]] - l_y[j][i];
    }
  });
  return 1;
}

int coefficients_of_D(const ChMatrix& tree, int n, const FMatrix& me, FMatrix& out) {
  Layout own;
  if (static_cast<int>(me.size()) < n || !lay_tree(own, tree, n)) return 0;
  if (static_cast<int>(out.size()) < n) out = square_matrix(n);
  std::vector<float> acc(static_cast<std::size_t>(n));
  for (int i = 0; i < n - 1; ++i) {
    sums_of(own, i, acc.data());
    std::vector<float>& row = out[i];
    for (int j = i + 1; j < n; ++j) row[j] = acc[own.pos[j]] - me[j][i];
  }
  return 1;
}

void offer_coefficients(const FMatrix* upper) {
  offered = upper;
}

}  // namespace fen
