#include "praxol/rooted_tree.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace praxol {

namespace {

struct Edge {
  int to;
  int branch;
};

std::vector<std::vector<Edge>> adjacency(const Report& r) {
  std::vector<std::vector<Edge>> adj(2 * r.n - 1);
  for (std::size_t k = 0; k < r.branches.size(); ++k) {
    const ReportBranch& b = r.branches[k];
    adj[b.child].push_back({b.parent, static_cast<int>(k)});
    adj[b.parent].push_back({b.child, static_cast<int>(k)});
  }
  return adj;
}

// Distances from `from` over drawn lengths, and the edge each node was
// reached by (iterative, so deep trees do not exhaust the stack).
void distances(const Report& r, const std::vector<std::vector<Edge>>& adj, int from,
               std::vector<double>& dist, std::vector<Edge>& via) {
  dist.assign(adj.size(), -1.0);
  via.assign(adj.size(), Edge{0, -1});
  std::vector<int> stack{from};
  dist[from] = 0.0;
  while (!stack.empty()) {
    const int v = stack.back();
    stack.pop_back();
    for (const Edge& e : adj[v]) {
      if (dist[e.to] >= 0.0) continue;
      dist[e.to] = dist[v] + drawn_length(r.branches[e.branch]);
      via[e.to] = Edge{v, e.branch};
      stack.push_back(e.to);
    }
  }
}

// The farthest OTU; on a tie the one with the smallest number.
int farthest_tip(const Report& r, const std::vector<double>& dist) {
  int best = 1;
  for (int i = 2; i <= r.n; ++i)
    if (dist[i] > dist[best]) best = i;
  return best;
}

}  // namespace

double drawn_length(const ReportBranch& b) {
  return b.length > 0.0 ? b.length : 0.0;
}

RootPlace midpoint_root(const Report& r) {
  const auto adj = adjacency(r);
  std::vector<double> dist;
  std::vector<Edge> via;
  distances(r, adj, 1, dist, via);
  const int a = farthest_tip(r, dist);
  distances(r, adj, a, dist, via);
  const int b = farthest_tip(r, dist);
  RootPlace p;
  p.tip_a = a;
  p.tip_b = b;
  p.longest = dist[b];
  if (!(p.longest > 0.0)) {
    // Nothing to measure: hang the tree from the branch of OTU 1.
    p = branch_root(r, adj[1][0].branch);
    p.midpoint = true;
    p.tip_a = a;
    p.tip_b = b;
    return p;
  }
  // Walk back from b towards a until half the path lies behind.
  const double half = p.longest / 2.0;
  const double eps = p.longest * 1e-9;
  int v = b;
  while (v != a) {
    const Edge e = via[v];  // e.to is the neighbour nearer a
    const double far = dist[v], near = dist[e.to];
    if (std::abs(near - half) <= eps) {
      p.node = e.to;
      return p;
    }
    if (near < half) {
      // The root lies inside this branch, at `half` from a.
      const ReportBranch& br = r.branches[e.branch];
      const double from_near = half - near;
      p.branch = e.branch;
      p.to_child = br.child == e.to ? from_near : (far - near) - from_near;
      return p;
    }
    v = e.to;
  }
  p.node = a;  // not reached: half lies strictly inside the path
  return p;
}

RootPlace branch_root(const Report& r, int branch) {
  RootPlace p;
  p.midpoint = false;
  p.branch = branch;
  p.to_child = drawn_length(r.branches[branch]) / 2.0;
  return p;
}

RootedTree hang_tree(const Report& r, const RootPlace& root) {
  const auto adj = adjacency(r);
  RootedTree t;
  t.nodes.push_back(RNode{});
  // (tree node, report node, report node it came from)
  struct Item {
    int at, node, from;
  };
  std::vector<Item> todo;
  auto add = [&](int parent, int node, int branch, bool half, double len) {
    RNode k;
    k.node = node;
    k.branch = branch;
    k.half = half;
    k.length = len;
    k.depth = t.nodes[parent].depth + len;
    t.nodes.push_back(k);
    const int at = static_cast<int>(t.nodes.size()) - 1;
    t.nodes[parent].kids.push_back(at);
    return at;
  };
  if (root.branch >= 0) {
    const ReportBranch& b = r.branches[root.branch];
    const double len = drawn_length(b);
    const double to_child = std::clamp(root.to_child, 0.0, len);
    todo.push_back({add(0, b.child, root.branch, true, to_child), b.child, b.parent});
    todo.push_back({add(0, b.parent, root.branch, true, len - to_child), b.parent, b.child});
  } else {
    t.nodes[0].node = root.node;
    todo.push_back({0, root.node, 0});
    // The root node's own edges are added below like any other node's.
  }
  while (!todo.empty()) {
    const Item it = todo.back();
    todo.pop_back();
    for (const Edge& e : adj[it.node]) {
      if (e.to == it.from) continue;
      todo.push_back(
          {add(it.at, e.to, e.branch, false, drawn_length(r.branches[e.branch])), e.to, it.node});
    }
  }
  // Smallest OTU below each node, children in that order (post-order: a
  // child always has a larger index than its parent).
  for (int i = static_cast<int>(t.nodes.size()) - 1; i >= 0; --i) {
    RNode& k = t.nodes[i];
    if (k.kids.empty()) {
      k.min_otu = k.node;
      continue;
    }
    std::sort(k.kids.begin(), k.kids.end(),
              [&](int x, int y) { return t.nodes[x].min_otu < t.nodes[y].min_otu; });
    k.min_otu = t.nodes[k.kids.front()].min_otu;
  }
  return t;
}

}  // namespace praxol
