// Shared helpers of the tree tests: a private folder, a state of n OTUs, and
// an independent model of a tree (its splits and path distances).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/least_squares.h"
#include "tests/support/temp_folder.h"

namespace fen::treetest {

using vxtest::TempFolder;

inline void start_state(int n) {
  reset_analysis_state();
  number_of_OTU = static_cast<int16_t>(n);
  allocate();
  names.clear();
  for (int i = 0; i < n; ++i) names.push_back("otu" + std::to_string(i + 1));
}

inline void put_distances(const std::vector<std::vector<double>>& m) {
  const int n = static_cast<int>(m.size());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) d[i][j] = static_cast<float>(m[i][j]);
}

inline void put_branch(const std::vector<std::string>& rows) {
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t i = 0; i < rows[r].size(); ++i)
      branch[r][i] = static_cast<int8_t>(rows[r][i] - '0');
}

inline std::vector<std::string> branch_rows() {
  std::vector<std::string> out;
  for (const auto& row : branch) {
    std::string s;
    for (int8_t c : row) s += static_cast<char>('0' + c);
    out.push_back(s);
  }
  return out;
}

// A split as the 0/1 membership of the side without OTU 0.
using Split = std::vector<char>;

inline Split normalised(Split s) {
  if (s[0])
    for (char& c : s) c = static_cast<char>(!c);
  return s;
}

// The split of every row of branch: {r} for an external row, codes 1 and 2
// for an interior one.
inline std::vector<Split> splits_of_branch() {
  const int n = number_of_OTU;
  std::vector<Split> out;
  for (int r = 0; r < 2 * n - 3; ++r) {
    Split s(n, 0);
    for (int i = 0; i < n; ++i) s[i] = r < n ? i == r : (branch[r][i] == 1 || branch[r][i] == 2);
    out.push_back(normalised(s));
  }
  return out;
}

// A random unrooted binary tree on n leaves with random edge lengths: the
// leaves are 0..n-1, inner nodes follow. Each leaf is hung on a random edge.
struct ModelTree {
  int n = 0;
  std::vector<std::vector<std::pair<int, double>>> adj;
  std::map<Split, double> split_length;
  std::vector<std::vector<double>> dist;
};

inline ModelTree random_tree(int n, std::mt19937& rng) {
  ModelTree t;
  t.n = n;
  std::vector<std::pair<int, int>> edges;
  int next = n;
  const int centre = next++;
  for (int i = 0; i < 3; ++i) edges.push_back({i, centre});
  for (int leaf = 3; leaf < n; ++leaf) {
    std::uniform_int_distribution<std::size_t> pick(0, edges.size() - 1);
    std::size_t e = pick(rng);
    auto [u, v] = edges[e];
    const int w = next++;
    edges[e] = {u, w};
    edges.push_back({w, v});
    edges.push_back({leaf, w});
  }
  std::uniform_real_distribution<double> len(0.05, 1.0);
  t.adj.assign(next, {});
  for (auto [u, v] : edges) {
    double l = len(rng);
    t.adj[u].push_back({v, l});
    t.adj[v].push_back({u, l});
  }
  t.dist.assign(n, std::vector<double>(n, 0.0));
  for (int a = 0; a < n; ++a) {
    std::vector<std::pair<int, double>> stack{{a, 0.0}};
    std::vector<int> from(next, -1);
    from[a] = a;
    while (!stack.empty()) {
      auto [u, du] = stack.back();
      stack.pop_back();
      if (u < n) t.dist[a][u] = du;
      for (auto [v, l] : t.adj[u])
        if (from[v] < 0) {
          from[v] = u;
          stack.push_back({v, du + l});
        }
    }
  }
  for (auto [u, v] : edges) {
    // Leaves on v's side of edge (u, v).
    Split s(n, 0);
    std::vector<int> stack{v};
    std::vector<char> seen(next, 0);
    seen[u] = seen[v] = 1;
    while (!stack.empty()) {
      int x = stack.back();
      stack.pop_back();
      if (x < n) s[x] = 1;
      for (auto [y, l] : t.adj[x])
        if (!seen[y]) {
          seen[y] = 1;
          stack.push_back(y);
        }
    }
    double l = 0;
    for (auto [y, ly] : t.adj[u])
      if (y == v) l = ly;
    t.split_length[normalised(s)] = l;
  }
  return t;
}

// Length of row b by its coefficients: sum of c(i,j) d(i,j).
inline double length_of_row(int b) {
  const int n = number_of_OTU;
  ComputeBranches = 1;
  calculate_l(b);
  double l = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) l += static_cast<double>(l_y[i][j]) * d[i][j];
  ComputeBranches = 0;
  return l;
}

}  // namespace fen::treetest
