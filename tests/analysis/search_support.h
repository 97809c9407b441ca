// Helpers of the search tests: a private folder, trees given by their edges
// turned into side codes, the splits of branch worked out afresh, a check
// that every row of branch describes the same tree, and every tree on a few
// OTUs for brute force.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/trees/fast_neighbor_joining.h"
#include "analysis/trees/least_squares.h"
#include "analysis/trees/neighbor_joining.h"
#include "tests/analysis/variance_test_data.h"
#include "tests/support/temp_folder.h"

namespace searchtest {

namespace fs = std::filesystem;

// A private folder whose file() only names a file (the search tests look
// for files the program may or may not write).
class Folder {
 public:
  std::string file(const std::string& name) const { return folder_.str() + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const { folder_.file(name, bytes); }
  std::string path() const { return folder_.str(); }

 private:
  vxtest::TempFolder folder_;
};

// Leaves 0..n-1, inner nodes from n on; edges unordered.
using Edges = std::vector<std::pair<int, int>>;

// Noisy planar distances (city-block distance of random points, times a
// factor drawn from [low, high)): NJ is seldom the ME tree, so searches move.
inline std::vector<std::vector<double>> planar_distances(int n, std::mt19937& rng, double low,
                                                         double high) {
  std::uniform_real_distribution<double> pos(0.0, 1.0), noise(low, high);
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = pos(rng);
    y[i] = pos(rng);
  }
  std::vector<std::vector<double>> m(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      m[i][j] = m[j][i] = (std::fabs(x[i] - x[j]) + std::fabs(y[i] - y[j]) + 0.05) * noise(rng);
  return m;
}

// Six OTUs, a few changes along the tree ((0,1),2,(3,(4,5))), 60 sites: the
// data of the candidate tests and of the given-tree tests.
inline const std::vector<std::string> kSix = {
    "ACGTACGTACGTAACCGGTTACGTACGTAAGCTTAGCATACGTACGTTTGACCATGCAAT",
    "ACGTACGAACGTAACCGGTTACGTTCGTAAGCTTAGCATACGTACGTTTGACCATGCAAT",
    "ACGTGCGTACCTAACCGGCTACGTACGTAAGCTAAGCATACGAACGTTTGACGATGCAAT",
    "ACTTACGTACGTAGCCGGTTACGCACGTAAGATTAGCATACGTACGTTAGACCATGCTAT",
    "ACTTACGTATGTAGCCGGTTACGCACGAAAGATTAGCGTACGTACGTTAGACCATGCTAC",
    "GCTTACGTACGTAGCCAGTTACGCACGTCAGATTAGCATTCGTACGTTAGACCATCCTAC"};
// The tree those data were made along, as edges (interior nodes 6 to 9).
inline const Edges kTruth = {{0, 6}, {1, 6}, {2, 7}, {3, 8}, {4, 9},
                             {5, 9}, {6, 7}, {7, 8}, {8, 9}};

// kSix as the data set six.SET in dir, OTUs otu1 to otu6, with their
// Jukes-Cantor distances in d (the analysis state reset first).
inline void load_six(const Folder& dir) {
  vartest::load(kSix);
  fen::names.clear();
  for (int i = 0; i < 6; ++i) fen::names.push_back("otu" + std::to_string(i + 1));
  fen::Imechko = dir.file("six.SET");
  fen::DistanceType = 3;
  fen::Const = 0.75f;
  fen::fill_distances();
}
using Split = std::vector<char>;  // side without OTU 0 marked 1
using SplitSet = std::set<Split>;

inline Split normalised(Split s) {
  if (s[0])
    for (char& c : s) c = static_cast<char>(!c);
  return s;
}

inline std::vector<std::vector<int>> adjacency(int n, const Edges& e) {
  std::vector<std::vector<int>> adj(static_cast<size_t>(2 * n - 2));
  for (auto [u, v] : e) {
    adj[u].push_back(v);
    adj[v].push_back(u);
  }
  return adj;
}

inline void leaves_beyond(const std::vector<std::vector<int>>& adj, int n, int from, int to,
                          std::vector<int>& out) {
  if (to < n) {
    out.push_back(to);
    return;
  }
  for (int w : adj[to])
    if (w != from) leaves_beyond(adj, n, to, w, out);
}

inline std::vector<int> beyond(const std::vector<std::vector<int>>& adj, int n, int from, int to) {
  std::vector<int> out;
  leaves_beyond(adj, n, from, to, out);
  return out;
}

// A random tree: leaves put one by one into a random edge.
inline Edges random_tree(int n, std::mt19937& rng) {
  Edges e{{0, n}, {1, n}, {2, n}};
  for (int leaf = 3; leaf < n; ++leaf) {
    std::uniform_int_distribution<std::size_t> pick(0, e.size() - 1);
    const std::size_t k = pick(rng);
    const int w = n + leaf - 2;
    auto [u, v] = e[k];
    e[k] = {u, w};
    e.push_back({w, v});
    e.push_back({leaf, w});
  }
  return e;
}

// Side codes of the tree into the (allocated) branch matrix; `flip` swaps the
// codes to give another labelling of the same tree.
inline void put_tree(int n, const Edges& e, unsigned flip = 0) {
  auto adj = adjacency(n, e);
  for (int r = 0; r < n; ++r) {
    std::fill(fen::branch[r].begin(), fen::branch[r].end(), 0);
    int w = adj[r][0];
    std::vector<int> o;
    for (int x : adj[w])
      if (x != r) o.push_back(x);
    if (flip & (1u << (r % 8))) std::swap(o[0], o[1]);
    // The other OTU of a cherry is always code 2 (the search counts cherries so).
    if (o[1] < n && o[0] >= n) std::swap(o[0], o[1]);
    fen::branch[r][r] = 1;
    for (int x : beyond(adj, n, w, o[0])) fen::branch[r][x] = 2;
    for (int x : beyond(adj, n, w, o[1])) fen::branch[r][x] = 3;
  }
  int row = n;
  for (auto [u, v] : e) {
    if (u < n || v < n) continue;
    if (flip & (1u << (row % 8))) std::swap(u, v);
    std::vector<int> ou, ov;
    for (int x : adj[u])
      if (x != v) ou.push_back(x);
    for (int x : adj[v])
      if (x != u) ov.push_back(x);
    if (flip & (1u << ((row + 3) % 8))) std::swap(ou[0], ou[1]);
    if (flip & (1u << ((row + 5) % 8))) std::swap(ov[0], ov[1]);
    auto& b = fen::branch[row];
    for (int x : beyond(adj, n, u, ou[0])) b[x] = 1;
    for (int x : beyond(adj, n, u, ou[1])) b[x] = 2;
    for (int x : beyond(adj, n, v, ov[0])) b[x] = 3;
    for (int x : beyond(adj, n, v, ov[1])) b[x] = 4;
    ++row;
  }
}

// The splits of the interior rows of branch.
inline SplitSet splits_now() {
  const int n = fen::number_of_OTU;
  SplitSet out;
  for (int r = n; r < 2 * n - 3; ++r) {
    Split s(n, 0);
    for (int i = 0; i < n; ++i) s[i] = fen::branch[r][i] >= 3;
    out.insert(normalised(s));
  }
  return out;
}

inline SplitSet splits_of(int n, const Edges& e) {
  auto adj = adjacency(n, e);
  SplitSet out;
  for (auto [u, v] : e) {
    if (u < n || v < n) continue;
    Split s(n, 0);
    for (int x : beyond(adj, n, u, v)) s[x] = 1;
    out.insert(normalised(s));
  }
  return out;
}

// Topological distance: splits of one tree missing from the other, twice.
inline int distance(const SplitSet& a, const SplitSet& b) {
  int shared = 0;
  for (const Split& s : a) shared += b.count(s) ? 1 : 0;
  return 2 * (static_cast<int>(a.size()) - shared);
}

inline bool compatible(const Split& a, const Split& b) {
  bool both = false, only_a = false, only_b = false, none = false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] && b[i]) both = true;
    if (a[i] && !b[i]) only_a = true;
    if (!a[i] && b[i]) only_b = true;
    if (!a[i] && !b[i]) none = true;
  }
  return !(both && only_a && only_b && none);
}

// Empty when every row of branch is a correct description of one binary
// tree (the one its interior rows define); otherwise what is wrong.
inline std::string inconsistency() {
  const int n = fen::number_of_OTU;
  SplitSet splits = splits_now();
  if (static_cast<int>(splits.size()) != n - 3) return "interior rows repeat a split";
  for (const Split& a : splits)
    for (const Split& b : splits)
      if (!compatible(a, b)) return "incompatible splits";
  auto is_clade = [&](const Split& members) {
    int count = static_cast<int>(std::count(members.begin(), members.end(), 1));
    if (count == 1) return true;
    if (count == 0 || count == n) return false;
    return splits.count(normalised(members)) > 0;
  };
  for (int r = 0; r < 2 * n - 3; ++r) {
    const auto& row = fen::branch[r];
    int top = r < n ? 3 : 4;
    for (int i = 0; i < n; ++i)
      if (row[i] < 1 || row[i] > top) return "row " + std::to_string(r) + " has a bad code";
    if (r < n) {
      if (row[r] != 1 || std::count(row.begin(), row.end(), 1) != 1)
        return "external row " + std::to_string(r);
    }
    for (int c = 1; c <= top; ++c) {
      Split m(n, 0);
      for (int i = 0; i < n; ++i) m[i] = row[i] == c;
      if (!is_clade(m))
        return "row " + std::to_string(r) + " code " + std::to_string(c) + " is no clade";
    }
    if (r >= n) {
      Split m(n, 0);
      for (int i = 0; i < n; ++i) m[i] = row[i] <= 2;
      if (!is_clade(m)) return "row " + std::to_string(r) + " sides";
    }
  }
  return "";
}

// The tree whose interior splits are `splits`, hung from OTU 0: each
// cluster (the side without OTU 0) hangs from the smallest one holding it.
inline Edges edges_from_splits(int n, const SplitSet& splits) {
  std::vector<Split> clusters(splits.begin(), splits.end());
  Split top(n, 1);
  top[0] = 0;
  clusters.push_back(top);  // the node OTU 0 hangs from
  auto count = [](const Split& s) { return std::count(s.begin(), s.end(), 1); };
  std::sort(clusters.begin(), clusters.end(),
            [&](const Split& a, const Split& b) { return count(a) < count(b); });
  auto holds = [](const Split& big, const Split& small) {
    for (size_t i = 0; i < big.size(); ++i)
      if (small[i] && !big[i]) return false;
    return true;
  };
  const int inner = static_cast<int>(clusters.size());
  Edges e{{0, n + inner - 1}};
  for (int c = 0; c < inner - 1; ++c)
    for (int p = c + 1; p < inner; ++p)
      if (holds(clusters[p], clusters[c])) {
        e.push_back({n + c, n + p});
        break;
      }
  for (int leaf = 1; leaf < n; ++leaf)
    for (int c = 0; c < inner; ++c)
      if (clusters[c][leaf]) {
        e.push_back({leaf, n + c});
        break;
      }
  return e;
}

// Every tree one nearest-neighbour interchange away from `t` (2 per
// interior edge).
inline std::vector<Edges> interchanges(int n, const Edges& t) {
  std::vector<Edges> out;
  const auto adj = adjacency(n, t);
  for (auto [u, v] : t) {
    if (u < n || v < n) continue;
    std::vector<int> a, b;
    for (int x : adj[u])
      if (x != v) a.push_back(x);
    for (int x : adj[v])
      if (x != u) b.push_back(x);
    for (int pick : {0, 1}) {
      // a[1] and b[pick] change places.
      Edges e;
      for (auto [x, y] : t) {
        if ((x == u && y == a[1]) || (y == u && x == a[1]))
          e.push_back({v, a[1]});
        else if ((x == v && y == b[pick]) || (y == v && x == b[pick]))
          e.push_back({u, b[pick]});
        else
          e.push_back({x, y});
      }
      out.push_back(e);
    }
  }
  return out;
}

// Every unrooted binary tree on n leaves, by stepwise addition.
inline std::vector<Edges> all_trees(int n) {
  std::vector<Edges> trees{{{0, n}, {1, n}, {2, n}}};
  for (int leaf = 3; leaf < n; ++leaf) {
    std::vector<Edges> next;
    const int w = n + leaf - 2;
    for (const Edges& t : trees)
      for (size_t k = 0; k < t.size(); ++k) {
        Edges e = t;
        auto [u, v] = e[k];
        e[k] = {u, w};
        e.push_back({w, v});
        e.push_back({leaf, w});
        next.push_back(e);
      }
    trees = std::move(next);
  }
  return trees;
}

// Sum of least-squares branch lengths of the tree in branch.
inline double S_of_branch() {
  const int n = fen::number_of_OTU;
  double s = 0;
  fen::ComputeBranches = 1;
  for (int b = 0; b < 2 * n - 3; ++b) {
    fen::calculate_l(b);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) s += static_cast<double>(fen::l_y[i][j]) * fen::d[i][j];
  }
  fen::ComputeBranches = 0;
  return s;
}

// Path distances of a tree whose edges (in the order of `e`) have the lengths `len`.
inline std::vector<std::vector<double>> tree_distances(int n, const Edges& e,
                                                       const std::vector<double>& len) {
  const auto adj = adjacency(n, e);
  std::map<std::pair<int, int>, double> l;
  for (size_t k = 0; k < e.size(); ++k) l[e[k]] = l[{e[k].second, e[k].first}] = len[k];
  std::vector<std::vector<double>> dist(n, std::vector<double>(n, 0));
  for (int a = 0; a < n; ++a) {
    std::vector<std::pair<int, double>> stack{{a, 0.0}};
    std::vector<int> seen(2 * n - 2, 0);
    seen[a] = 1;
    while (!stack.empty()) {
      auto [u, du] = stack.back();
      stack.pop_back();
      if (u < n) dist[a][u] = du;
      for (int v : adj[u])
        if (!seen[v]) {
          seen[v] = 1;
          stack.push_back({v, du + l[{u, v}]});
        }
    }
  }
  return dist;
}

// Path distances of a tree with random edge lengths, plus noise.
inline std::vector<std::vector<double>> noisy_distances(int n, const Edges& e, std::mt19937& rng,
                                                        double noise) {
  auto adj = adjacency(n, e);
  std::uniform_real_distribution<double> len(0.05, 0.5), jitter(-noise, noise);
  std::map<std::pair<int, int>, double> l;
  for (auto [u, v] : e) l[{u, v}] = l[{v, u}] = len(rng);
  std::vector<std::vector<double>> dist(n, std::vector<double>(n, 0));
  for (int a = 0; a < n; ++a) {
    std::vector<std::pair<int, double>> stack{{a, 0.0}};
    std::vector<int> seen(2 * n - 2, 0);
    seen[a] = 1;
    while (!stack.empty()) {
      auto [u, du] = stack.back();
      stack.pop_back();
      if (u < n) dist[a][u] = du;
      for (int v : adj[u])
        if (!seen[v]) {
          seen[v] = 1;
          stack.push_back({v, du + l[{u, v}]});
        }
    }
  }
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      dist[i][j] = dist[j][i] = std::max(0.001, dist[i][j] + jitter(rng));
  return dist;
}

// A state of n OTUs with names and the arrays, data file in `folder`.
inline void start(int n, const Folder& folder, const std::string& data_name = "data.DIS") {
  fen::reset_analysis_state();
  fen::number_of_OTU = static_cast<int16_t>(n);
  fen::allocate();
  fen::names.clear();
  for (int i = 0; i < n; ++i) fen::names.push_back("otu" + std::to_string(i + 1));
  fen::Imechko = folder.file(data_name);
}

inline void put_d(const std::vector<std::vector<double>>& m) {
  const int n = static_cast<int>(m.size());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) fen::d[i][j] = static_cast<float>(m[i][j]);
}

// A fresh state of m's OTUs, the NJ tree of m in branch and m in d again
// (the construction overwrites d).
inline void start_at_nj(const std::vector<std::vector<double>>& m) {
  fen::reset_analysis_state();
  fen::number_of_OTU = static_cast<int16_t>(m.size());
  fen::allocate();
  put_d(m);
  fen::grab_NJ();
  fen::fast_NJ_tree();
  fen::free_NJ();
  put_d(m);
}

}  // namespace searchtest
