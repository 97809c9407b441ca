// Test trees: an unrooted binary tree given by its edges, turned into the
// side codes of `branch` with a chosen labelling, and its splits worked out
// independently of the code under test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/driver/analysis_state.h"

namespace topotest {

// Leaves are nodes 0..n-1, inner nodes n..2n-3.
struct Tree {
  int n;
  std::vector<std::pair<int, int>> edges;  // external edges first: {leaf, inner}
};

// How one row is labelled: which subtree of an end is code 1 (3), which end is side 0.
struct Labelling {
  std::vector<uint8_t> swap_low, swap_high, swap_ends;  // per interior edge
  std::vector<int> order;                               // interior edge of row n+r
};

inline std::vector<std::vector<int>> adjacency(const Tree& t) {
  std::vector<std::vector<int>> adj(static_cast<size_t>(2 * t.n - 2));
  for (auto [u, v] : t.edges) {
    adj[u].push_back(v);
    adj[v].push_back(u);
  }
  return adj;
}

// Leaves reached from `to` without passing through `from`.
inline void leaves_beyond(const std::vector<std::vector<int>>& adj, int n, int from, int to,
                          std::vector<int>& out) {
  if (to < n) {
    out.push_back(to);
    return;
  }
  for (int w : adj[to])
    if (w != from) leaves_beyond(adj, n, to, w, out);
}

inline std::vector<int> others(const std::vector<std::vector<int>>& adj, int node, int except) {
  std::vector<int> o;
  for (int w : adj[node])
    if (w != except) o.push_back(w);
  return o;
}

inline std::vector<std::pair<int, int>> interior_edges(const Tree& t) {
  std::vector<std::pair<int, int>> in;
  for (auto e : t.edges)
    if (e.first >= t.n && e.second >= t.n) in.push_back(e);
  return in;
}

inline Labelling plain(const Tree& t) {
  Labelling l;
  size_t k = interior_edges(t).size();
  l.swap_low.assign(k, 0);
  l.swap_high.assign(k, 0);
  l.swap_ends.assign(k, 0);
  for (size_t i = 0; i < k; ++i) l.order.push_back(static_cast<int>(i));
  return l;
}

// Fills fen::branch (2n-3 rows) for tree t under labelling l.
inline void set_branch(const Tree& t, const Labelling& l) {
  const int n = t.n;
  auto adj = adjacency(t);
  fen::branch = fen::ch_matrix(2 * n - 3, n);
  for (auto [u, v] : t.edges) {
    if (u >= n && v >= n) continue;
    int leaf = u < n ? u : v, inner = u < n ? v : u;
    auto o = others(adj, inner, leaf);
    auto& row = fen::branch[leaf];
    std::vector<int> a, b;
    leaves_beyond(adj, n, inner, o[0], a);
    leaves_beyond(adj, n, inner, o[1], b);
    row[leaf] = 1;
    for (int x : a) row[x] = 2;
    for (int x : b) row[x] = 3;
  }
  auto in = interior_edges(t);
  for (size_t r = 0; r < in.size(); ++r) {
    int e = l.order[r];
    auto [u, v] = in[e];
    if (l.swap_ends[e]) std::swap(u, v);
    auto ou = others(adj, u, v), ov = others(adj, v, u);
    if (l.swap_low[e]) std::swap(ou[0], ou[1]);
    if (l.swap_high[e]) std::swap(ov[0], ov[1]);
    auto& row = fen::branch[n + r];
    const int groups[4] = {ou[0], ou[1], ov[0], ov[1]};
    const int ends[4] = {u, u, v, v};
    for (int g = 0; g < 4; ++g) {
      std::vector<int> s;
      leaves_beyond(adj, n, ends[g], groups[g], s);
      for (int x : s) row[x] = static_cast<int8_t>(g + 1);
    }
  }
}

// The canonical rows as strings of '0'/'1', worked out from the edges.
inline std::vector<std::string> expected_topo(const Tree& t) {
  auto adj = adjacency(t);
  std::vector<std::string> rows;
  for (auto [u, v] : interior_edges(t)) {
    std::vector<int> s;
    leaves_beyond(adj, t.n, u, v, s);
    std::string r(static_cast<size_t>(t.n), '0');
    for (int x : s) r[x] = '1';
    if (r[0] == '1')
      for (char& c : r) c = c == '1' ? '0' : '1';
    rows.push_back(r);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

inline std::vector<std::string> topo_rows() {
  std::vector<std::string> rows;
  for (const auto& row : fen::topo) {
    std::string r;
    for (int8_t c : row) r += static_cast<char>('0' + c);
    rows.push_back(r);
  }
  return rows;
}

// The caterpillar ((0,1),2,3,(4,5)).
inline Tree caterpillar6() {
  return {6, {{0, 6}, {1, 6}, {2, 7}, {3, 8}, {4, 9}, {5, 9}, {6, 7}, {7, 8}, {8, 9}}};
}

// ((0,1),(2,3)),4,(5,6) with inner nodes 7..11.
inline Tree seven() {
  return {7,
          {{0, 7},
           {1, 7},
           {2, 9},
           {3, 9},
           {4, 10},
           {5, 11},
           {6, 11},
           {7, 8},
           {9, 8},
           {8, 10},
           {10, 11}}};
}

// (0,1),2,(3,4): splits {0,1} and {3,4}.
inline Tree five() {
  return {5, {{0, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 7}, {5, 6}, {6, 7}}};
}

// n = 4: (0,1) | (2,3).
inline Tree four() {
  return {4, {{0, 4}, {1, 4}, {2, 5}, {3, 5}, {4, 5}}};
}

}  // namespace topotest
