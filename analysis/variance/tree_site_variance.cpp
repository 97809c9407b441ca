#include "analysis/variance/tree_site_variance.h"

#include <algorithm>
#include <unordered_map>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/least_squares.h"
#include "analysis/variance/pair_sites.h"
#include "analysis/variance/site_blocks.h"
#include "platform/thread_pool.h"

namespace fen {

namespace {

// Which subtree sums make a branch's group sums.
enum class Around : uint8_t { FirstOtu, Leaf, Interior };

// Nodes are named by the row of the branch above them; node 0 is every OTU
// but OTU 0. Groups: for an interior branch v, its children a and b, its
// sibling s and the rest d (which holds OTU 0); for a leaf v, the sibling s
// and the rest; for OTU 0's own branch, node 0's children a and b.
struct Recipe {
  Around kind = Around::Leaf;
  int v = 0, a = 0, b = 0, p = 0, s = 0;
  double t[6] = {0, 0, 0, 0, 0, 0};  // weights of the group sums, as group_sums gives them
};

struct Shape {
  int n = 0, nodes = 0;
  std::vector<int> child1, child2, parent, post, lo, size, order;
  // Per pair: the node where it meets, and the grandchild of that node on
  // each side (`nodes`, a sink, for pairs with OTU 0 or a leaf child).
  std::vector<int32_t> meet, g1, g2;
  std::vector<Recipe> recipe;
};

uint64_t otu_hash(int i) {
  uint64_t z = static_cast<uint64_t>(i) + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Leaf rows hold the leaf as code 1 and two groups 2, 3 on the other end.
int end_of(bool leaf_row, int code) {
  return leaf_row ? (code == 1 ? 0 : 1) : (code <= 2 ? 0 : 1);
}

size_t pair_index(int i, int j, int n) {
  if (i > j) std::swap(i, j);
  return static_cast<size_t>(i) * n - static_cast<size_t>(i) * (i + 1) / 2 +
         static_cast<size_t>(j - i - 1);
}

// Each node's children from the rows: a child is the branch whose subtree
// is the set of OTUs carrying one code on the far end from OTU 0.
bool link_nodes(Shape& t) {
  const int n = t.n, B = t.nodes;
  std::vector<int> size(static_cast<size_t>(B), 0);
  std::unordered_map<uint64_t, int> by_set;
  by_set.reserve(static_cast<size_t>(2 * B));
  for (int b = 0; b < B; ++b) {
    const std::vector<int8_t>& row = branch[static_cast<size_t>(b)];
    if (row.size() < static_cast<size_t>(n)) return false;
    const bool leaf = b < n;
    const int home = end_of(leaf, row[0]);
    uint64_t h = 0;
    for (int i = 0; i < n; ++i) {
      if (row[i] < 1 || row[i] > (leaf ? 3 : 4)) return false;
      if (end_of(leaf, row[i]) != home) {
        h += otu_hash(i);
        ++size[b];
      }
    }
    if (size[b] == 0 || !by_set.emplace(h, b).second) return false;
  }
  t.child1.assign(static_cast<size_t>(B), -1);
  t.child2.assign(static_cast<size_t>(B), -1);
  t.parent.assign(static_cast<size_t>(B), -1);
  for (int b = 0; b < B; ++b) {
    const std::vector<int8_t>& row = branch[static_cast<size_t>(b)];
    const bool leaf = b < n;
    if (leaf && b > 0) {
      if (size[b] != 1 || row[b] != 1) return false;
      continue;
    }
    const int home = end_of(leaf, row[0]);
    int found = 0, total = 0;
    for (int code = 1; code <= (leaf ? 3 : 4); ++code) {
      if (end_of(leaf, code) == home) continue;
      uint64_t h = 0;
      int count = 0;
      for (int i = 0; i < n; ++i)
        if (row[i] == code) {
          h += otu_hash(i);
          ++count;
        }
      const auto it = by_set.find(h);
      if (count == 0 || it == by_set.end() || size[it->second] != count) return false;
      const int c = it->second;
      if (c == 0 || t.parent[c] >= 0 || found == 2) return false;
      t.parent[c] = b;
      (found == 0 ? t.child1 : t.child2)[b] = c;
      ++found;
      total += count;
    }
    if (found != 2 || total != size[b]) return false;
  }
  for (int b = 1; b < B; ++b)
    if (t.parent[b] < 0) return false;
  t.size = size;
  return true;
}

// Children before parents; each subtree's OTUs a run of `order`.
bool lay_out(Shape& t) {
  const int n = t.n, B = t.nodes;
  t.post.resize(static_cast<size_t>(B));
  for (int b = 0; b < B; ++b) t.post[b] = b;
  std::stable_sort(t.post.begin(), t.post.end(),
                   [&t](int x, int y) { return t.size[x] < t.size[y]; });
  t.lo.assign(static_cast<size_t>(B), 0);
  t.order.assign(static_cast<size_t>(n - 1), -1);
  for (int k = B - 1; k >= 0; --k) {
    const int x = t.post[k];
    if (t.child1[x] < 0) {
      if (t.lo[x] >= n - 1 || t.order[t.lo[x]] >= 0) return false;
      t.order[t.lo[x]] = x;
      continue;
    }
    t.lo[t.child1[x]] = t.lo[x];
    t.lo[t.child2[x]] = t.lo[x] + t.size[t.child1[x]];
  }
  return std::find(t.order.begin(), t.order.end(), -1) == t.order.end();
}

void pair_nodes(Shape& t) {
  const int n = t.n, B = t.nodes;
  const size_t pairs = static_cast<size_t>(n) * (n - 1) / 2;
  t.meet.assign(pairs, B);
  t.g1.assign(pairs, B);
  t.g2.assign(pairs, B);
  auto grandchild = [&t, B](int c, int at) {
    if (t.child1[c] < 0) return B;
    return at < t.lo[c] + t.size[t.child1[c]] ? t.child1[c] : t.child2[c];
  };
  for (int x = 0; x < B; ++x) {
    const int c1 = t.child1[x], c2 = t.child2[x];
    if (c1 < 0) continue;
    for (int p = t.lo[c1]; p < t.lo[c1] + t.size[c1]; ++p) {
      const int gi = grandchild(c1, p);
      for (int q = t.lo[c2]; q < t.lo[c2] + t.size[c2]; ++q) {
        const size_t a = pair_index(t.order[p], t.order[q], n);
        t.meet[a] = x;
        t.g1[a] = gi;
        t.g2[a] = grandchild(c2, q);
      }
    }
  }
}

bool make_recipes(Shape& t) {
  const int n = t.n, B = t.nodes;
  t.recipe.resize(static_cast<size_t>(B));
  for (int b = 0; b < B; ++b) {
    const std::vector<int8_t>& row = branch[static_cast<size_t>(b)];
    const BranchCoefficients bc = row_coefficients(row, n, b < n);
    bool ok = true;
    auto rep = [&t](int node) { return t.order[t.lo[node]]; };
    auto weight = [&](int i, int j) {
      if (row[i] == row[j]) ok = false;
      return static_cast<double>(bc.table[row[i]][row[j]]);
    };
    Recipe& r = t.recipe[b];
    r.v = b;
    if (b == 0) {
      r.kind = Around::FirstOtu;
      r.a = t.child1[0];
      r.b = t.child2[0];
      r.t[0] = weight(rep(r.a), rep(r.b));
      r.t[1] = weight(0, rep(r.a));
      r.t[2] = weight(0, rep(r.b));
    } else {
      r.p = t.parent[b];
      r.s = t.child1[r.p] == b ? t.child2[r.p] : t.child1[r.p];
      if (b < n) {
        r.kind = Around::Leaf;
        r.t[0] = weight(b, rep(r.s));
        r.t[1] = weight(b, 0);
        r.t[2] = weight(rep(r.s), 0);
      } else {
        r.kind = Around::Interior;
        r.a = t.child1[b];
        r.b = t.child2[b];
        const int A = rep(r.a), Bo = rep(r.b), C = rep(r.s);
        r.t[0] = weight(A, Bo);
        r.t[1] = weight(A, C);
        r.t[2] = weight(A, 0);
        r.t[3] = weight(Bo, C);
        r.t[4] = weight(Bo, 0);
        r.t[5] = weight(C, 0);
      }
    }
    if (!ok) return false;
  }
  return true;
}

bool read_shape(Shape& t) {
  const int n = number_of_OTU;
  if (n < 3 || branch.size() < static_cast<size_t>(2 * n - 3)) return false;
  t.n = n;
  t.nodes = 2 * n - 3;
  if (!link_nodes(t) || !lay_out(t)) return false;
  pair_nodes(t);
  return make_recipes(t);
}

// One site's (or one set of pair values') sums by node.
struct Sums {
  std::vector<double> meet, cousin, row, within, rows_below;
  void size_for(const Shape& t) {
    meet.assign(static_cast<size_t>(t.nodes) + 1, 0.0);
    cousin.assign(static_cast<size_t>(t.nodes) + 1, 0.0);
    row.assign(static_cast<size_t>(t.n), 0.0);
    within.assign(static_cast<size_t>(t.nodes), 0.0);
    rows_below.assign(static_cast<size_t>(t.nodes), 0.0);
  }
  void clear() {
    std::fill(meet.begin(), meet.end(), 0.0);
    std::fill(cousin.begin(), cousin.end(), 0.0);
    std::fill(row.begin(), row.end(), 0.0);
  }
};

inline void add_pair(const Shape& t, size_t a, int j, double u, Sums& k) {
  k.meet[t.meet[a]] += u;
  k.cousin[t.g1[a]] += u;
  k.cousin[t.g2[a]] += u;
  k.row[j] += u;
}

// The pairs of one site, each weighted by its kind of difference there.
void add_site(const Shape& t, const SiteWeights& sw, const double* w, const uint8_t* col, Sums& k) {
  const int n = t.n, K = sw.states;
  const int32_t* meet = t.meet.data();
  const int32_t* g1 = t.g1.data();
  const int32_t* g2 = t.g2.data();
  double* m = k.meet.data();
  double* c = k.cousin.data();
  double* r = k.row.data();
  size_t a = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t* kinds = sw.kind.data() + static_cast<size_t>(col[i]) * K;
    double ri = 0.0;
    for (int j = i + 1; j < n; ++j, ++a) {
      const double u = w[a * 4 + kinds[col[j]]];
      m[meet[a]] += u;
      c[g1[a]] += u;
      c[g2[a]] += u;
      ri += u;
      r[j] += u;
    }
    r[i] += ri;
  }
}

// Pairs with one value each (means, flags).
void add_values(const Shape& t, const std::vector<double>& v, Sums& k) {
  size_t a = 0;
  for (int i = 0; i < t.n; ++i)
    for (int j = i + 1; j < t.n; ++j, ++a) {
      add_pair(t, a, j, v[a], k);
      k.row[i] += v[a];
    }
}

void sum_nodes(const Shape& t, Sums& k) {
  for (int x : t.post) {
    const int c1 = t.child1[x], c2 = t.child2[x];
    if (c1 < 0) {
      k.within[x] = 0.0;
      k.rows_below[x] = k.row[x];
    } else {
      k.within[x] = k.meet[x] + k.within[c1] + k.within[c2];
      k.rows_below[x] = k.rows_below[c1] + k.rows_below[c2];
    }
  }
}

// The sums over the pairs of each two groups around the branch, in the
// order of Recipe::t. Returns how many.
int group_sums(const Recipe& r, const Sums& k, double* U) {
  auto leaving = [&k](int x) { return k.rows_below[x] - 2.0 * k.within[x]; };
  switch (r.kind) {
    case Around::FirstOtu:
      U[0] = k.meet[0];
      U[1] = leaving(r.a) - k.meet[0];
      U[2] = leaving(r.b) - k.meet[0];
      return 3;
    case Around::Leaf:
      U[0] = k.meet[r.p];
      U[1] = k.row[r.v] - k.meet[r.p];
      U[2] = leaving(r.s) - k.meet[r.p];
      return 3;
    case Around::Interior:
      U[0] = k.meet[r.v];
      U[1] = k.cousin[r.a];
      U[2] = leaving(r.a) - U[0] - U[1];
      U[3] = k.cousin[r.b];
      U[4] = leaving(r.b) - U[0] - U[3];
      U[5] = leaving(r.s) - k.meet[r.p];
      return 6;
  }
  return 0;
}

double branch_sum(const Recipe& r, const Sums& k) {
  double U[6];
  const int count = group_sums(r, k, U);
  double y = 0.0;
  for (int g = 0; g < count; ++g) y += r.t[g] * U[g];
  return y;
}

// 1 where a branch weights a pair of `flags` (1 per flagged pair).
void flagged_branches(const Shape& t, const std::vector<double>& flags, std::vector<char>& out) {
  Sums k;
  k.size_for(t);
  add_values(t, flags, k);
  sum_nodes(t, k);
  for (int b = 0; b < t.nodes; ++b) {
    double U[6];
    const int count = group_sums(t.recipe[b], k, U);
    double weighted = 0.0;
    for (int g = 0; g < count; ++g)
      if (t.recipe[b].t[g] != 0.0) weighted += U[g];
    out[b] = weighted > 0.5 ? 1 : 0;
  }
}

}  // namespace

int tree_site_variances(const SiteWeights& sw, std::vector<double>& var, std::vector<char>& unknown,
                        const SiteTick& tick) {
  Shape t;
  if (sw.n != number_of_OTU || !read_shape(t)) return 0;
  const int n = t.n, B = t.nodes;
  var.assign(static_cast<size_t>(B), 0.0);
  unknown.assign(static_cast<size_t>(B), 0);

  // Pairs without a finite variance add nothing and mark the branches
  // that weight them.
  const size_t pairs = static_cast<size_t>(n) * (n - 1) / 2;
  std::vector<double> flags(pairs, 0.0), mean(pairs, 0.0);
  std::vector<double> w = sw.w;
  bool any_flag = false;
  size_t a = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j, ++a) {
      if (pair_weightless(sw, static_cast<int>(a), i, j)) {
        flags[a] = 1.0;
        any_flag = true;
        for (int k = 0; k < 4; ++k) w[a * 4 + k] = 0.0;
      } else {
        mean[a] = sw.mean[a];
      }
    }
  if (any_flag) flagged_branches(t, flags, unknown);

  std::vector<double> means(static_cast<size_t>(B));
  {
    Sums k;
    k.size_for(t);
    add_values(t, mean, k);
    sum_nodes(t, k);
    for (int b = 0; b < B; ++b) means[b] = branch_sum(t.recipe[b], k);
  }

  const int blocks = site_blocks(sw.sites);
  std::vector<double> partial(static_cast<size_t>(blocks) * B, 0.0);
  std::vector<Sums> scratch(static_cast<size_t>(plat::thread_count()));
  const bool done =
      for_site_blocks(sw.sites, tick, [&](int block, int32_t from, int32_t to, int slot) {
        Sums& k = scratch[static_cast<size_t>(slot)];
        if (k.row.empty()) k.size_for(t);
        double* acc = partial.data() + static_cast<size_t>(block) * B;
        for (int32_t s = from; s < to; ++s) {
          k.clear();
          add_site(t, sw, w.data(), sw.code.data() + static_cast<size_t>(s) * n, k);
          sum_nodes(t, k);
          for (int b = 0; b < B; ++b) {
            const double y = branch_sum(t.recipe[b], k);
            acc[b] += y * y;
          }
        }
      });
  if (!done) return 2;
  for (int b = 0; b < B; ++b) {
    if (unknown[b]) continue;
    double sq = 0.0;
    for (int block = 0; block < blocks; ++block) sq += partial[static_cast<size_t>(block) * B + b];
    var[b] = (sq / sw.L - means[b] * means[b]) / sw.L;
  }
  return 1;
}

}  // namespace fen
