// The splits of trees and their consensus: members strings as NewickClade
// has them ('1' the side without OTU 0).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"

namespace fen {

// The split of each interior branch of `tree` (rows n .. 2n-4), in row order.
std::vector<std::string> splits_of(const ChMatrix& tree, int n);

// Two splits can be in one tree.
bool compatible(const std::string& a, const std::string& b);

// How many trees of a set hold each split.
struct SplitCounts {
  std::map<std::string, int32_t> count;
  int32_t trees = 0;
};

void add_tree(SplitCounts& counts, const std::vector<std::string>& splits);

// The extended majority-rule consensus: splits by falling frequency, ties
// in the order of their members strings, each taken when compatible with
// those taken before (every split of more than half of the trees is), until
// the tree is resolved. With their counts.
std::vector<std::pair<std::string, int32_t>> extended_majority(const SplitCounts& counts, int n);

// Percent of `trees` rounded to a whole number, as a support label.
std::string percent_label(int32_t count, int32_t trees);

}  // namespace fen
