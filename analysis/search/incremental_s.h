// D = S(candidate) - S(ME) of a rearranged tree in constant time.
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

// D = S(candidate) - S(ME) for the tree now in `candidate`, made from the
// ME tree by changing the interior rows bran1 and, for distance 4, bran2
// (-1 for distance 2) and repairing their neighbours, as the rearrangements
// of the search do. Only a few cells of those two rows are read: the
// neighbours need not be repaired yet, and the labelling may be any. NaN when the rows do not
// describe such a tree (then the direct computation must decide).
double delta_S(const SubtreeAverages& a, const ChMatrix& candidate, int bran1, int bran2 = -1);

// ---- the interior row of a split, without scanning every row ----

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

// ---- for the search: the averages of the temporary ME tree ----

// Built from branch and d by adopt_ME_averages when a tree is adopted.
extern SubtreeAverages ME_averages;

// Rebuilds ME_averages (and ME_splits) from the tree in branch and the
// data's distances in d. 1 done; 0 when branch is not one tree (every candidate then goes the
// direct way until the next adoption).
int adopt_ME_averages();

// Forgets ME_averages (the data or the tree changed otherwise).
void drop_ME_averages();

// delta_S of the candidate in branch against ME_averages; NaN when unknown.
double candidate_delta(int bran1, int bran2);

// The rows a rearrangement changed, set just before its candidate is
// studied (only those two rows need to hold the candidate yet: the quick D
// is worked out here, before the neighbours are repaired).
// take_candidate_delta gives that D (NaN when no rows were set, as for a
// bootstrap tree) and forgets it; candidate_clearly_worse is 1 while a D at
// or above screening_margin() is waiting.
void set_candidate_rows(int bran1, int bran2);
int candidate_clearly_worse();
double take_candidate_delta();

// How far the quick D (double precision, from the averages) and the D of
// the coefficients (single precision, summed pair by pair) of one candidate
// can lie apart: 2e-6 of S of the ME tree. The single-precision rounding of
// the coefficients and of the sum over the pairs is what separates them:
// at most 1.7e-7 of S on every candidate of the tests' trees (n up to 60),
// 1.2e-8 of S on those a 500-OTU search confirmed.
double quick_D_error_bound();

// A quick D at or above this margin cannot pass the adoption rule
// (D < -adoption_tolerance()) by the direct computation either: the margin
// is the bound above less the tolerance. Candidates below it are decided
// the direct way.
double screening_margin();

}  // namespace fen
