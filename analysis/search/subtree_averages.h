// Mean distances between the subtrees of a tree, and from them D of a
// rearranged tree in constant time.
//
// A branch's least-squares length depends only on the four (or three)
// groups of OTUs at its ends, through their sizes and the mean distances
// between them. A rearrangement of one or two interior branches leaves the
// groups of every branch away from it unchanged, so D is the change in the
// lengths of the rearranged branches and their neighbours alone. Those come
// from the mean distances between subtrees of the temporary ME tree, all of
// which are kept (O(n^2) values, rebuilt when a new ME tree is adopted).
//
// The subtrees are the sides of the ME tree's branches: with the tree hung
// from OTU 0, below(e) is the side of branch e without OTU 0 and above(e)
// the side with it. Any two disjoint sides are either below(e) and below(f)
// for unrelated e, f, or below(e) and above(f) for f on the way from e to
// OTU 0; one table entry per pair of branches holds that mean.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/driver/analysis_state.h"

namespace fen {

struct SubtreeAverages {
  int n = 0;
  int edges = 0;                 // 2n - 3; branch e is row e of branch
  std::vector<int> parent;       // branch above, edges for the branch of OTU 0
  std::vector<int> child[2];     // the two branches below, -1 for an OTU's
  std::vector<int> size;         // OTUs below
  std::vector<int> first, span;  // preorder position, branches in the subtree
  std::vector<int> some_otu;     // an OTU below
  std::vector<double> mean;      // edges x edges, see above
  // D of the two interchanges on each interior branch: the subtree below
  // its first child paired with the side above it [0] or with its sibling [1].
  std::vector<double> swap_delta[2];
  int ok = 0;  // 0: branch did not describe one tree
};

// The averages of the tree in `tree` for the distances `dist` (upper
// triangle read). Result .ok is 1, or 0 when the rows are not a tree.
SubtreeAverages build_subtree_averages(const ChMatrix& tree, const FMatrix& dist, int n);

// The links, sizes and preorder of the tree in `tree` without the means:
// 1 when its rows describe one tree (a.ok is left 0).
int link_tree(SubtreeAverages& a, const ChMatrix& tree, int n);

// S of the tree the averages were built from (sum of its branch lengths).
double S_of_tree(const SubtreeAverages& a);

// 1 when the two branches of the ME tree share a node (constant time).
int branches_meet(const SubtreeAverages& a, int bran1, int bran2);

// 1 when no branch of the ME tree joins the two branches (nor do they meet):
// then the distance-4 D of the pair is the sum of the two interchanges' D.
int branches_apart(const SubtreeAverages& a, int bran1, int bran2);

// The smaller of the quick D of the two interchanges of interior branch e;
// NaN when either is unknown.
double better_interchange(const SubtreeAverages& a, int e);

// D = S(candidate) - S(ME) for the tree now in `candidate`, made from the
// ME tree by changing the interior rows bran1 and, for distance 4, bran2
// (-1 for distance 2) and repairing their neighbours, as the rearrangements
// of the search do. Only a few cells of those two rows are read: the
// neighbours need not be repaired yet, and the labelling may be any. NaN when the rows do not
// describe such a tree (then the direct computation must decide).
double delta_S(const SubtreeAverages& a, const ChMatrix& candidate, int bran1, int bran2 = -1);

// The same D for a candidate known only by the cells the computation
// reads: code(context, row, otu) of its rows bran1 and bran2.
struct CellReader {
  const void* context = nullptr;
  int (*code)(const void* context, int row, int otu) = nullptr;
};
double delta_S(const SubtreeAverages& a, const CellReader& cells, int bran1, int bran2 = -1);

}  // namespace fen
