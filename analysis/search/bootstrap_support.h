// Bootstrap support of the last saved ME tree: replications of the ordinary
// bootstrap (L sites drawn with replacement), the NJ tree of each, and the
// share of replications holding each split.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/input/distance_estimation.h"
#include "analysis/trees/tree_splits.h"

namespace fen {

// The seed a support run draws from; 0 takes the program's own.
extern int32_t SupportSeed;
int32_t support_seed();

// Replications asked by the support job's menu.
extern int32_t support_replications;

// The tree of each replication: its NJ tree, or that tree improved by the
// distance-2 and distance-4 search on the replication's distances.
enum class ReplicationTree : int16_t { NJ = 1, Search = 2 };
extern ReplicationTree support_tree;

// The seed, the replications, their tree and the last report's record as at
// the start.
void reset_support();

// The generator's start for one replication: every replication has its own
// stream, so no result depends on which thread drew it.
int32_t replication_seed(int32_t seed, int32_t rep);

// Draws of replication `rep`: weight[s] the times stored site s was drawn
// among L draws of the L retained sites (the constant ones not stored).
void ordinary_sample(int32_t seed, int32_t rep, int32_t P, int32_t L, std::vector<int32_t>& weight);

// The splits of the tree of replication `rep`.
std::vector<std::string> replication_splits(const SampleSites& sites, int32_t seed, int32_t rep,
                                            int32_t L, ReplicationTree kind = ReplicationTree::NJ);

// Counts `replications` replications of the data in the analysis state,
// in replication order: on this thread alone for `threads` 1, else on the
// program's thread pool (0: as many threads as it has). Shows progress
// and takes Esc between replications: 0 done, 2 interrupted.
int count_support(int32_t replications, int32_t seed, int threads, SplitCounts& counts,
                  ReplicationTree kind = ReplicationTree::NJ);

// The support job: the report of the last saved ME tree as job 5 writes it,
// with its Newick twin carrying the support and the consensus of the
// replications beside it. 1 done (or interrupted: nothing written), 0 not.
int support_for_last_ME();

}  // namespace fen
