// The interior row of a split without scanning every row.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/driver/analysis_state.h"

namespace fen {

// Each interior row of branch by a label sum of the side of its split
// without OTU 0. Kept in step with branch by index_row whenever a row's
// split changes (an interchange, a code table); repairing the neighbours
// keeps their splits and needs nothing.
struct SplitIndex {
  int n = 0;
  std::vector<uint64_t> label;  // per OTU
  std::vector<uint64_t> key;    // per interior row (index row - n)
  std::vector<int> slot;        // linear probing: row or -1
};

// Index of the interior rows of `tree` (n OTUs).
SplitIndex index_splits(const ChMatrix& tree, int n);

// Row `row` of `tree` has a new split.
void index_row(SplitIndex& x, const ChMatrix& tree, int row);

// The interior row other than `except` whose split is {the OTUs with code
// `code` in row `master` of `tree`} against the rest, as the step-by-step
// scan of the rows finds it; -1 when no row has that split.
int row_of_cluster(const SplitIndex& x, const ChMatrix& tree, int master, int code, int except);

// The keys of the four clusters (codes 1..4, cells 1..4 of `keys`) of row
// `master`, in one pass; row_of_key then finds each as row_of_cluster would.
void cluster_keys(const SplitIndex& x, const ChMatrix& tree, int master, uint64_t keys[5]);
int row_of_key(const SplitIndex& x, const ChMatrix& tree, int master, int code, uint64_t key,
               int except);

// The index of the search's branch, rebuilt with the ME averages.
extern SplitIndex ME_splits;

}  // namespace fen
