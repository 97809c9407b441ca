/*
 * Reduces each tree to strings of '0' and '1', one per interior branch, and builds a consensus
 * from how often each string occurs. splits_of makes the strings, add_tree tallies them per tree,
 * and extended_majority picks from the tally, with compatible rejecting conflicts.
 */
#include "analysis/trees/tree_splits.h"

#include <algorithm>
#include <cstdio>

namespace fen {

std::vector<std::string> splits_of(const ChMatrix& tree, int n) {
  std::vector<std::string> out;
  for (int r = n; r <= 2 * n - 4; ++r) {
    const std::vector<int8_t>& row = tree[static_cast<std::size_t>(r)];
    const bool zero_low = row[0] == 1 || row[0] == 2;
    std::string m(static_cast<std::size_t>(n), '0');
    for (int j = 0; j < n; ++j) {
      const bool low =
          row[static_cast<std::size_t>(j)] == 1 || row[static_cast<std::size_t>(j)] == 2;
      // Marking relative to OTU 0 gives a split one key whichever side holds codes 1 and 2: rows 1
      // 2 3 4 and 3 4 1 2 both give 0011.
      if (low != zero_low) m[static_cast<std::size_t>(j)] = '1';
    }
    out.push_back(m);
  }
  return out;
}

bool compatible(const std::string& a, const std::string& b) {
  bool a_in_b = true, b_in_a = true, apart = true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool x = a[i] == '1', y = b[i] == '1';
    if (x && !y) a_in_b = false;
    if (y && !x) b_in_a = false;
    if (x && y) apart = false;
  }
  // Nested or disjoint sides fit one tree; 0110 and 0011 overlap without nesting, so they fail.
  return a_in_b || b_in_a || apart;
}

void add_tree(SplitCounts& counts, const std::vector<std::string>& splits) {
  for (const std::string& s : splits) ++counts.count[s];
  ++counts.trees;
}

std::vector<std::pair<std::string, int32_t>> extended_majority(const SplitCounts& counts, int n) {
  std::vector<std::pair<std::string, int32_t>> all(counts.count.begin(), counts.count.end());
  // The map gives the members order; a stable sort keeps it among equals.
  std::stable_sort(all.begin(), all.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::pair<std::string, int32_t>> taken;
  for (const auto& s : all) {
    // A binary tree has n-3 interior branches, so no further split could fit.
    if (static_cast<int>(taken.size()) >= n - 3 || s.second <= 0) break;
    bool fits = true;
    for (const auto& t : taken) fits = fits && compatible(s.first, t.first);
    if (fits) taken.push_back(s);
  }
  return taken;
}

std::string percent_label(int32_t count, int32_t trees) {
  if (trees <= 0) return "0";
  char b[16];
  // 100.0 forces floating-point division: 2 of 3 gives 67.
  std::snprintf(b, sizeof b, "%.0f", 100.0 * count / trees);
  return b;
}

}  // namespace fen
