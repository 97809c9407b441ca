// The report's unrooted tree hung from a root: the midpoint of the longest
// path between two OTUs, or the middle of a chosen branch.
#pragma once

#include <string>
#include <vector>

#include "praxol/report_reader.h"

namespace praxol {

// Where the root stands: inside branch `branch` (index into the report's
// branch lines) at `to_child` drawn length from its child end, or, when
// `branch` is -1, on node `node`.
struct RootPlace {
  int branch = -1;
  double to_child = 0.0;
  int node = 0;
  bool midpoint = true;
  int tip_a = 0, tip_b = 0;  // the longest path's ends (midpoint rooting)
  double longest = 0.0;
};

// Lengths are drawn, and measured for rooting, with negatives as zero.
double drawn_length(const ReportBranch& b);

RootPlace midpoint_root(const Report& r);
RootPlace branch_root(const Report& r, int branch);

struct RNode {
  int node = 0;         // report node number; 0 for a root inside a branch
  int branch = -1;      // the report branch leading here; -1 at the root
  bool half = false;    // one of the two parts of the branch that holds the root
  double length = 0.0;  // drawn length of the edge from the parent
  double depth = 0.0;
  int min_otu = 0;
  std::vector<int> kids;  // indices into RootedTree::nodes, by smallest OTU
};

struct RootedTree {
  std::vector<RNode> nodes;  // nodes[0] is the root
};

RootedTree hang_tree(const Report& r, const RootPlace& root);

}  // namespace praxol
