/*
 * Matches the leaf names of a tree read from text to the data set's OTUs and turns the tree into
 * rows of side codes, one row per branch. given_tree_codes leads: it walks the nodes, has
 * match_names pair the leaves, builds an undirected graph, removes nodes that join fewer than
 * three branches and refuses nodes that join more than three. Names that do not fit, or such a
 * node, put lines in why and end with 0 before codes is touched. The coding loops rely on those
 * checks, since they take exactly two other neighbours at each inner node.
 */
#include "analysis/trees/given_tree.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace fen {

namespace {

std::string lower(const std::string& s) {
  std::string out = s;
  // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Underscores stand for blanks in Newick, and files disagree on how many.
std::string loose(const std::string& s) {
  std::string out;
  bool blank = false;
  for (char c : lower(s)) {
    if (c == '_' || c == ' ' || c == '\t') {
      // A blank is only noted here and written before the next visible character, so runs shrink
      // to one and those at either end vanish: "_Homo__sapiens_" becomes "homo sapiens".
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

// Rule 0 compares names as written, 1 ignores case, 2 also evens out blanks and underscores.
std::string key_of(const std::string& s, int rule) {
  return rule == 0 ? s : rule == 1 ? lower(s) : loose(s);
}

void add_once(std::vector<std::string>& list, const std::string& name) {
  if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& s : names) text += (text.empty() ? "" : ", ") + s;
  return text;
}

// The tree as a graph: OTUs are vertices 0..n-1, inner nodes follow.
struct Graph {
  int n = 0;
  std::vector<std::vector<int>> adj;
  // A removed node keeps its number with its adj list emptied, so loops over inner nodes must test
  // this.
  std::vector<char> alive;
};

// Takes away b from a's list only; b must be in it, since erasing at end() is undefined.
void unlink(Graph& g, int a, int b) {
  auto& l = g.adj[static_cast<std::size_t>(a)];
  l.erase(std::find(l.begin(), l.end(), b));
}

// Nodes of one or two branches say nothing of the unrooted tree: the root
// of a rooted tree, a node with a single child.
void drop_pass_through_nodes(Graph& g) {
  std::vector<int> todo;
  for (int v = g.n; v < static_cast<int>(g.adj.size()); ++v) todo.push_back(v);
  while (!todo.empty()) {
    const int v = todo.back();
    todo.pop_back();
    auto& l = g.adj[static_cast<std::size_t>(v)];
    if (!g.alive[static_cast<std::size_t>(v)] || l.size() > 2) continue;
    g.alive[static_cast<std::size_t>(v)] = 0;
    // A copy, because l is cleared before its neighbours are unlinked and joined to each other.
    const std::vector<int> around = l;
    l.clear();
    for (int a : around) unlink(g, a, v);
    if (around.size() == 2) {
      g.adj[static_cast<std::size_t>(around[0])].push_back(around[1]);
      g.adj[static_cast<std::size_t>(around[1])].push_back(around[0]);
    }
    // A node with one neighbour leaves that neighbour a branch short, perhaps with only two, so
    // inner neighbours are looked at again.
    for (int a : around)
      if (a >= g.n) todo.push_back(a);
  }
}

// The OTUs reached from `from` through `to`, in the order met.
std::vector<int> beyond(const Graph& g, int from, int to) {
  std::vector<int> out;
  // Each entry carries the vertex it came from, which is enough to avoid turning back because a
  // tree has no cycles.
  std::vector<std::pair<int, int>> todo = {{from, to}};
  while (!todo.empty()) {
    const auto [f, t] = todo.back();
    todo.pop_back();
    if (t < g.n) {
      out.push_back(t);
      continue;
    }
    // Pushed in reverse, so the first neighbour is popped first.
    const auto& l = g.adj[static_cast<std::size_t>(t)];
    for (auto k = l.rbegin(); k != l.rend(); ++k)
      if (*k != f) todo.push_back({t, *k});
  }
  return out;
}

std::vector<int> others(const Graph& g, int v, int except) {
  std::vector<int> o;
  for (int x : g.adj[static_cast<std::size_t>(v)])
    if (x != except) o.push_back(x);
  return o;
}

// `place` is each OTU's place among the leaves of the text, so the groups
// are named in the order the user wrote them.
void polytomy_lines(const Graph& g, const std::vector<std::string>& otus,
                    const std::vector<int>& place, std::vector<std::string>& why) {
  // Only the lowest-numbered node with too many branches is described; further ones are just
  // counted.
  int first = -1, more = 0;
  for (int v = g.n; v < static_cast<int>(g.adj.size()); ++v)
    if (g.alive[static_cast<std::size_t>(v)] && g.adj[static_cast<std::size_t>(v)].size() > 3) {
      if (first < 0)
        first = v;
      else
        ++more;
    }
  if (first < 0) return;
  std::vector<int> firsts;
  for (int u : g.adj[static_cast<std::size_t>(first)]) {
    // Each group is named by its earliest leaf in the text. The order from beyond will not do, as
    // joining neighbours across a removed node changes the adj lists.
    int x = -1;
    for (int y : beyond(g, first, u))
      if (x < 0 || place[static_cast<std::size_t>(y)] < place[static_cast<std::size_t>(x)]) x = y;
    firsts.push_back(x);
  }
  std::sort(firsts.begin(), firsts.end(), [&](int a, int b) {
    return place[static_cast<std::size_t>(a)] < place[static_cast<std::size_t>(b)];
  });
  std::vector<std::string> groups;
  for (int x : firsts) groups.push_back(otus[static_cast<std::size_t>(x)]);
  why.push_back("The tree is not binary: one node joins " +
                std::to_string(g.adj[static_cast<std::size_t>(first)].size()) +
                " branches, to the groups of " + joined(groups) +
                (more ? " (and " + std::to_string(more) + " more such nodes)" : ""));
  why.push_back("The method needs binary trees: resolve the tree and try again");
}

}  // namespace

NameMatch match_names(const std::vector<std::string>& leaves,
                      const std::vector<std::string>& otus) {
  NameMatch m;
  m.otu.assign(leaves.size(), -1);
  std::vector<char> leaf_done(leaves.size(), 0), otu_taken(otus.size(), 0);
  // Stricter rules go first and take their OTUs out of the looser passes: with OTUs "Rat" and
  // "rat", leaves spelled the same way match exactly, though ignoring case would leave both
  // ambiguous.
  for (int rule = 0; rule < 3; ++rule) {
    std::map<std::string, std::vector<int>> free_otus;
    for (std::size_t i = 0; i < otus.size(); ++i)
      if (!otu_taken[i]) free_otus[key_of(otus[i], rule)].push_back(static_cast<int>(i));
    // Claims are settled only after all leaves are seen, so two leaves naming one OTU under the
    // same rule are both caught.
    std::map<int, std::vector<std::size_t>> claims;
    for (std::size_t k = 0; k < leaves.size(); ++k) {
      if (leaf_done[k]) continue;
      const auto found = free_otus.find(key_of(leaves[k], rule));
      if (found == free_otus.end()) continue;
      if (found->second.size() == 1) {
        claims[found->second.front()].push_back(k);
      } else {
        add_once(m.ambiguous, leaves[k]);
        // Done without an OTU: a looser rule could not tell the candidates apart either, and the
        // leaf must not be listed as extra too.
        leaf_done[k] = 1;
      }
    }
    for (const auto& [otu, by] : claims) {
      otu_taken[static_cast<std::size_t>(otu)] = 1;
      // The first leaf in the text gets the OTU; the other claimants keep -1 and the name is
      // reported as given twice.
      m.otu[by.front()] = otu;
      for (std::size_t k : by) leaf_done[k] = 1;
      if (by.size() > 1) add_once(m.twice, otus[static_cast<std::size_t>(otu)]);
    }
  }
  // A leaf left over that names a matched OTU as loosely as the rules allow
  // names it a second time.
  std::map<std::string, int> matched;
  // Catches repeats across rules: after "Rat" has matched exactly, a leaf "rat" finds no free OTU,
  // yet its loose key leads back to the same one.
  for (std::size_t k = 0; k < leaves.size(); ++k)
    if (m.otu[k] >= 0) matched[loose(otus[static_cast<std::size_t>(m.otu[k])])] = m.otu[k];
  for (std::size_t k = 0; k < leaves.size(); ++k) {
    if (leaf_done[k]) continue;
    const auto again = matched.find(loose(leaves[k]));
    if (again != matched.end())
      add_once(m.twice, otus[static_cast<std::size_t>(again->second)]);
    else
      add_once(m.extra, leaves[k]);
  }
  for (std::size_t i = 0; i < otus.size(); ++i)
    if (!otu_taken[i]) m.missing.push_back(otus[i]);
  return m;
}

std::vector<std::string> name_problems(const NameMatch& m) {
  std::vector<std::string> lines;
  if (!m.extra.empty()) lines.push_back("Not in the data set: " + joined(m.extra));
  if (!m.missing.empty()) lines.push_back("Missing from the tree: " + joined(m.missing));
  if (!m.twice.empty()) lines.push_back("Named twice in the tree: " + joined(m.twice));
  if (!m.ambiguous.empty())
    lines.push_back("Fit several names of the data set alike: " + joined(m.ambiguous));
  return lines;
}

int given_tree_codes(const nwk::ReadTree& tree, const std::vector<std::string>& otus,
                     ChMatrix& codes, std::vector<std::string>& why) {
  // Cleared first because an empty why later means that no polytomy was found.
  why.clear();
  const int n = static_cast<int>(otus.size());
  if (n < 3) {
    why.push_back("The data set has too few OTUs for a tree");
    return 0;
  }
  if (tree.root < 0) {
    why.push_back("The file holds no tree");
    return 0;
  }
  // Leaves in the text's order, inner nodes numbered after the OTUs.
  std::vector<int> vertex(tree.nodes.size(), -1);
  std::vector<int> leaf_nodes;
  std::vector<std::string> leaf_text;
  int inner = n;
  std::vector<int> todo = {tree.root};
  while (!todo.empty()) {
    const int at = todo.back();
    todo.pop_back();
    const nwk::ReadNode& node = tree.nodes[static_cast<std::size_t>(at)];
    if (node.children.empty()) {
      leaf_nodes.push_back(at);
      leaf_text.push_back(node.name);
    } else {
      // Inner nodes are numbered from n as they are met, the root first unless it is itself a
      // leaf.
      vertex[static_cast<std::size_t>(at)] = inner++;
    }
    // Reversed so that the stack yields the leaves in text order, which place depends on.
    for (auto k = node.children.rbegin(); k != node.children.rend(); ++k) todo.push_back(*k);
  }
  const NameMatch m = match_names(leaf_text, otus);
  if (!m.ok()) {
    why = name_problems(m);
    return 0;
  }
  std::vector<int> place(static_cast<std::size_t>(n), 0);
  for (std::size_t k = 0; k < leaf_nodes.size(); ++k) {
    vertex[static_cast<std::size_t>(leaf_nodes[k])] = m.otu[k];
    // The inverse of m.otu: the OTU's position among the leaves. Each leaf must have its OTU by
    // now, as the value is used as an index.
    place[static_cast<std::size_t>(m.otu[k])] = static_cast<int>(k);
  }

  Graph g;
  g.n = n;
  g.adj.assign(static_cast<std::size_t>(inner), {});
  g.alive.assign(static_cast<std::size_t>(inner), 1);
  for (std::size_t at = 0; at < tree.nodes.size(); ++at)
    for (int child : tree.nodes[at].children) {
      // Each parent-child link is entered at both ends, so the graph no longer knows which node
      // was the root.
      const int a = vertex[at], b = vertex[static_cast<std::size_t>(child)];
      g.adj[static_cast<std::size_t>(a)].push_back(b);
      g.adj[static_cast<std::size_t>(b)].push_back(a);
    }
  drop_pass_through_nodes(g);
  polytomy_lines(g, otus, place, why);
  if (!why.empty()) return 0;

  // An unrooted binary tree of n OTUs has n outer and n - 3 interior branches: 5 OTUs give 7 rows,
  // the outer ones first.
  codes.assign(static_cast<std::size_t>(2 * n - 3), std::vector<int8_t>(n, 0));
  for (int x = 0; x < n; ++x) {
    // An OTU has a single neighbour, and with n >= 3 that is an inner node with two other
    // branches.
    const int w = g.adj[static_cast<std::size_t>(x)].front();
    std::vector<int> o = others(g, w, x);
    // The other OTU of a cherry takes code 2, as in the program's own trees.
    if (o[1] < n && o[0] >= n) std::swap(o[0], o[1]);
    auto& row = codes[static_cast<std::size_t>(x)];
    row[static_cast<std::size_t>(x)] = 1;
    // In ((A,B),C,(D,E)) the row of A reads 1 2 3 3 3: itself, its cherry partner, the rest.
    for (int y : beyond(g, w, o[0])) row[static_cast<std::size_t>(y)] = 2;
    for (int y : beyond(g, w, o[1])) row[static_cast<std::size_t>(y)] = 3;
  }
  std::size_t r = static_cast<std::size_t>(n);
  for (int u = n; u < inner; ++u) {
    if (!g.alive[static_cast<std::size_t>(u)]) continue;
    for (int v : g.adj[static_cast<std::size_t>(u)]) {
      // An interior branch appears in the lists of both its ends; taking it from the lower number
      // gives it one row.
      if (v < u) continue;  // OTUs and the inner nodes already done
      // Codes 1 and 2 are the two groups at u's end, 3 and 4 those at v's. In ((A,B),C,(D,E)) the
      // branch from the root to (A,B) reads 3 4 1 2 2.
      const std::vector<int> ou = others(g, u, v), ov = others(g, v, u);
      auto& row = codes[r++];
      for (int y : beyond(g, u, ou[0])) row[static_cast<std::size_t>(y)] = 1;
      for (int y : beyond(g, u, ou[1])) row[static_cast<std::size_t>(y)] = 2;
      for (int y : beyond(g, v, ov[0])) row[static_cast<std::size_t>(y)] = 3;
      for (int y : beyond(g, v, ov[1])) row[static_cast<std::size_t>(y)] = 4;
    }
  }
  return 1;
}

}  // namespace fen
