/*
 * Turns compatible splits into nested brackets. newick_of_clades first finds, for each clade, the
 * smallest other clade around it; text_of then starts at the root, -1, and recurses along those
 * parent links, writing each clade's children inside its own brackets. Nest only refers to the
 * caller's vectors, so it must not outlive the call.
 */
#include "analysis/trees/newick_text.h"

#include <algorithm>
#include <cstdio>

#include "newick/newick_writer.h"

namespace fen {

namespace {

int size_of(const std::string& members) {
  return static_cast<int>(std::count(members.begin(), members.end(), '1'));
}

// big must be at least as long as small, since big[i] is read unchecked. Equal strings lie inside
// each other, so the caller has to break that tie.
bool inside(const std::string& small, const std::string& big) {
  for (std::size_t i = 0; i < small.size(); ++i)
    if (small[i] == '1' && big[i] != '1') return false;
  return true;
}

std::string with_comment(const std::string& comment) {
  return comment.empty() ? "" : "[&" + comment + "]";
}

std::string with_length(bool has, double v) {
  return has ? ":" + nwk::newick_number(v) : "";
}

struct Nest {
  const std::vector<std::string>& names;
  const std::vector<NewickClade>& clades;
  const std::vector<NewickLeaf>& leaves;
  std::vector<int> parent;  // per clade: the smallest clade around it, -1 the root
  std::vector<int> first;   // per clade: its first OTU, the order of children
};

// Children of clade c (-1 the root) and the OTUs directly in it, by first OTU.
std::string text_of(const Nest& t, int c) {
  const int n = static_cast<int>(t.names.size());
  std::vector<std::pair<int, int>> kids;  // (first OTU, clade or -1 - OTU)
  for (std::size_t k = 0; k < t.clades.size(); ++k)
    if (t.parent[k] == c) kids.push_back({t.first[k], static_cast<int>(k)});
  for (int i = 0; i < n; ++i) {
    if (c >= 0 && t.clades[static_cast<std::size_t>(c)].members[static_cast<std::size_t>(i)] != '1')
      continue;
    // An OTU held by a child clade is left to the recursion; written here too, it would appear
    // twice in the text.
    bool deeper = false;
    for (std::size_t k = 0; k < t.clades.size() && !deeper; ++k)
      deeper = t.parent[k] == c && t.clades[k].members[static_cast<std::size_t>(i)] == '1';
    // -1 - i keeps OTUs negative and apart from clade indices, even OTU 0: it becomes -1, OTU 3
    // becomes -4, and the same formula turns them back below.
    if (!deeper) kids.push_back({i, -1 - i});
  }
  std::sort(kids.begin(), kids.end());
  std::string out = "(";
  for (std::size_t k = 0; k < kids.size(); ++k) {
    if (k) out += ',';
    const int what = kids[k].second;
    if (what >= 0) {
      const NewickClade& cl = t.clades[static_cast<std::size_t>(what)];
      out += text_of(t, what) + (cl.label.empty() ? "" : nwk::newick_name(cl.label)) +
             with_comment(cl.comment) + with_length(cl.has_length, cl.length);
    } else {
      const std::size_t i = static_cast<std::size_t>(-1 - what);
      out += nwk::newick_name(t.names[i]);
      if (i < t.leaves.size())
        out += with_comment(t.leaves[i].comment) +
               with_length(t.leaves[i].has_length, t.leaves[i].length);
    }
  }
  return out + ")";
}

}  // namespace

std::string newick_of_clades(const std::vector<std::string>& names,
                             const std::vector<NewickClade>& clades,
                             const std::vector<NewickLeaf>& leaves) {
  Nest t{names, clades, leaves, std::vector<int>(clades.size(), -1),
         std::vector<int>(clades.size(), 0)};
  for (std::size_t k = 0; k < clades.size(); ++k) {
    t.first[k] = static_cast<int>(clades[k].members.find('1'));
    int best = -1;
    for (std::size_t o = 0; o < clades.size(); ++o) {
      if (o == k || !inside(clades[k].members, clades[o].members)) continue;
      // Of two equal clades the later one nests in the earlier.
      if (clades[o].members == clades[k].members && o > k) continue;
      // The smallest enclosing clade is the direct parent. With 00011, 00111 and 01111, the first
      // gets 00111 (size 3 beats 4), and 01111 keeps -1, the root.
      if (best < 0 ||
          size_of(clades[o].members) < size_of(clades[static_cast<std::size_t>(best)].members))
        best = static_cast<int>(o);
    }
    t.parent[k] = best;
  }
  return text_of(t, -1) + ";\n";
}

}  // namespace fen
