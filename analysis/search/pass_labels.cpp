#include "analysis/search/pass_labels.h"

#include <algorithm>

namespace fen {

namespace {

bool below(const SubtreeAverages& t, int top, int e) {
  return t.first[top] <= t.first[e] && t.first[e] < t.first[top] + t.span[top];
}

bool is_pair(int8_t x, int8_t y, int8_t lo) {
  return std::min(x, y) == lo && std::max(x, y) == lo + 1;
}

// The codes a row shows at one OTU of each cluster; false unless they are
// a labelling of the four (or three) clusters.
bool codes_of_row(const PassLabels& p, const std::vector<int8_t>& row, int r, SlotCodes& c) {
  const SubtreeAverages& t = *p.tree;
  if (static_cast<int>(row.size()) != t.n) return false;
  c = {0, 0, 0, 0};
  if (r == 0) {
    c[0] = row[t.some_otu[t.child[0][0]]];
    c[1] = row[t.some_otu[t.child[1][0]]];
    c[2] = row[0];
    return c[2] == 1 && is_pair(c[0], c[1], 2);
  }
  c[2] = row[0];
  c[3] = row[t.some_otu[p.sibling[r]]];
  if (t.child[0][r] < 0) {
    c[0] = row[r];
    return c[0] == 1 && is_pair(c[2], c[3], 2);
  }
  c[0] = row[t.some_otu[t.child[0][r]]];
  c[1] = row[t.some_otu[t.child[1][r]]];
  return (is_pair(c[0], c[1], 1) && is_pair(c[2], c[3], 3)) ||
         (is_pair(c[0], c[1], 3) && is_pair(c[2], c[3], 1));
}

bool row_matches(PassLabels& p, const std::vector<int8_t>& row, int r) {
  write_row(p, r, p.scratch);
  return p.scratch == row;
}

// The OTUs but 0 in preorder; the OTUs below a branch are one run of them.
void lay_out_runs(PassLabels& p) {
  const SubtreeAverages& t = *p.tree;
  const int E = t.edges;
  std::vector<int> pre(static_cast<std::size_t>(E));
  for (int e = 0; e < E; ++e) pre[static_cast<std::size_t>(t.first[e])] = e;
  p.otu_at.clear();
  p.lo.assign(static_cast<std::size_t>(E), 0);
  p.hi.assign(static_cast<std::size_t>(E), 0);
  std::vector<int> pos(static_cast<std::size_t>(E), 0);
  for (int e : pre)
    if (e != 0 && t.child[0][e] < 0) {
      pos[static_cast<std::size_t>(e)] = static_cast<int>(p.otu_at.size());
      p.otu_at.push_back(e);
    }
  for (int q = E - 1; q >= 0; --q) {
    const int e = pre[static_cast<std::size_t>(q)];
    if (e != 0 && t.child[0][e] < 0) {
      p.lo[e] = pos[e];
      p.hi[e] = pos[e] + 1;
    } else {
      p.lo[e] = std::min(p.lo[t.child[0][e]], p.lo[t.child[1][e]]);
      p.hi[e] = std::max(p.hi[t.child[0][e]], p.hi[t.child[1][e]]);
    }
  }
}

// Codes x and y of one end of a row ordered: the cluster of slot `low`
// takes the lower code of the two.
void order_end(SlotCodes& c, int low, int high) {
  const int8_t x = c[low], y = c[high];
  c[low] = std::min(x, y);
  c[high] = std::max(x, y);
}

// The slots of an adjacent pair's rows around their shared node: the far
// end's two slots, the slot of the cluster at the shared node and the
// slot towards the other row.
struct PairSlots {
  int far[2];
  int shared;
  int other;
};

void slots_of_pair(const SubtreeAverages& t, int bran1, int bran2, PairSlots& s1, PairSlots& s2) {
  auto child_slot = [&](int e, int c) { return t.child[0][e] == c ? 0 : 1; };
  if (t.parent[bran2] == bran1) {
    const int k = child_slot(bran1, bran2);
    s1 = {{2, 3}, 1 - k, k};
    s2 = {{0, 1}, 3, 2};
  } else if (t.parent[bran1] == bran2) {
    const int k = child_slot(bran2, bran1);
    s1 = {{0, 1}, 3, 2};
    s2 = {{2, 3}, 1 - k, k};
  } else {
    s1 = {{0, 1}, 2, 3};
    s2 = {{0, 1}, 2, 3};
  }
}

}  // namespace

int slot_of_otu(const PassLabels& p, int r, int i) {
  const SubtreeAverages& t = *p.tree;
  if (r == 0) return i == 0 ? 2 : (below(t, t.child[0][0], i) ? 0 : 1);
  if (below(t, r, i)) return t.child[0][r] < 0 || below(t, t.child[0][r], i) ? 0 : 1;
  return below(t, p.sibling[r], i) ? 3 : 2;
}

void write_row(const PassLabels& p, int r, std::vector<int8_t>& out) {
  const SubtreeAverages& t = *p.tree;
  out.resize(static_cast<std::size_t>(t.n));
  const SlotCodes& c = p.code[static_cast<std::size_t>(r)];
  auto fill = [&](int e, int8_t code) {
    for (int q = p.lo[e]; q < p.hi[e]; ++q) out[static_cast<std::size_t>(p.otu_at[q])] = code;
  };
  if (r == 0) {
    out[0] = c[2];
    fill(t.child[0][0], c[0]);
    fill(t.child[1][0], c[1]);
    return;
  }
  std::fill(out.begin(), out.end(), c[2]);
  fill(p.sibling[r], c[3]);
  if (t.child[0][r] < 0) {
    out[static_cast<std::size_t>(r)] = c[0];
  } else {
    fill(t.child[0][r], c[0]);
    fill(t.child[1][r], c[1]);
  }
}

bool read_pass_labels(PassLabels& p, const SubtreeAverages& tree, const ChMatrix& rows) {
  p = PassLabels{};
  if (!tree.ok || static_cast<int>(rows.size()) < tree.edges) return false;
  p.tree = &tree;
  const int E = tree.edges;
  p.sibling.assign(static_cast<std::size_t>(E), -1);
  for (int e = 1; e < E; ++e) {
    const int g = tree.parent[e];
    p.sibling[e] = tree.child[0][g] == e ? tree.child[1][g] : tree.child[0][g];
  }
  p.code.assign(static_cast<std::size_t>(E), SlotCodes{});
  p.dirty.assign(static_cast<std::size_t>(E), 0);
  lay_out_runs(p);
  for (int r = 0; r < E; ++r)
    if (!codes_of_row(p, rows[r], r, p.code[r]) || !row_matches(p, rows[r], r)) {
      p = PassLabels{};
      return false;
    }
  return true;
}

void write_dirty_rows(PassLabels& p, ChMatrix& rows) {
  for (std::size_t r = 0; r < p.dirty.size(); ++r)
    if (p.dirty[r]) {
      write_row(p, static_cast<int>(r), rows[r]);
      p.dirty[r] = 0;
    }
}

bool reread_row(PassLabels& p, const ChMatrix& rows, int r) {
  SlotCodes c;
  if (!codes_of_row(p, rows[r], r, c)) return false;
  p.code[r] = c;
  p.dirty[r] = 0;
  return row_matches(p, rows[r], r);
}

int rows_around(const PassLabels& p, int r, int out[5]) {
  const SubtreeAverages& t = *p.tree;
  out[0] = r;
  out[1] = t.child[0][r];
  out[2] = t.child[1][r];
  out[3] = t.parent[r];
  out[4] = p.sibling[r];
  return 5;
}

void repair_around(std::vector<SlotCodes>& code, const PassLabels& p, int master) {
  // The near end of each neighbour: the cluster through the third branch
  // at the shared node takes the lower code, the one through master the
  // higher; the far end and the orientation of the neighbour stay.
  const SubtreeAverages& t = *p.tree;
  const int g = t.parent[master], s = p.sibling[master];
  order_end(code[t.child[0][master]], 3, 2);
  order_end(code[t.child[1][master]], 3, 2);
  if (t.child[0][g] == master)
    order_end(code[g], 1, 0);
  else
    order_end(code[g], 0, 1);
  order_end(code[s], 2, 3);
}

void restore_adjacent_pair(std::vector<SlotCodes>& code, const PassLabels& p, int bran1,
                           int bran2) {
  PairSlots s1, s2;
  slots_of_pair(*p.tree, bran1, bran2, s1, s2);
  SlotCodes& c1 = code[bran1];
  SlotCodes& c2 = code[bran2];
  // The far end keeps which of its clusters had the lower code.
  const bool first1 = c1[s1.far[0]] < c1[s1.far[1]];
  c1[s1.far[0]] = first1 ? 1 : 2;
  c1[s1.far[1]] = first1 ? 2 : 1;
  c1[s1.shared] = 3;
  c1[s1.other] = 4;
  const bool first2 = c2[s2.far[0]] < c2[s2.far[1]];
  c2[s2.far[0]] = first2 ? 3 : 4;
  c2[s2.far[1]] = first2 ? 4 : 3;
  c2[s2.other] = 1;
  c2[s2.shared] = 2;
  repair_around(code, p, bran1);
  repair_around(code, p, bran2);
}

int group_of_otu(const PassLabels& p, int bran1, const SlotCodes& codes1, int bran2,
                 const SlotCodes& codes2, int i) {
  PairSlots s1, s2;
  slots_of_pair(*p.tree, bran1, bran2, s1, s2);
  const int a = slot_of_otu(p, bran1, i);
  if (a == s1.shared) return 3;
  if (a == s1.far[0] || a == s1.far[1]) {
    const int other = a == s1.far[0] ? s1.far[1] : s1.far[0];
    return codes1[a] < codes1[other] ? 1 : 2;
  }
  const int b = slot_of_otu(p, bran2, i);
  const int other = b == s2.far[0] ? s2.far[1] : s2.far[0];
  return codes2[b] < codes2[other] ? 4 : 5;
}

}  // namespace fen
