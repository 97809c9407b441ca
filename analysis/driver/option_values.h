// The values of the 16-bit option variables, named by what they choose. The
// menus set them by item number, so the numbers are those of the items.
#pragma once

#include <cstdint>

#include "analysis/input/correction_names.h"  // the DistanceType values

namespace fen {

// JobType: the items of the job menu.
inline constexpr int16_t kJobNJTree = 1;
inline constexpr int16_t kJobQuickSearch = 2;  // no standard errors
inline constexpr int16_t kJobSearch = 3;       // with standard errors
inline constexpr int16_t kJobAlternatives = 4;
inline constexpr int16_t kJobErrorsOfME = 5;        // of the last ME tree
inline constexpr int16_t kJobSupportOfME = 6;       // bootstrap support of the last ME tree
inline constexpr int16_t kJobGivenTree = 7;         // the test of a tree the user brings
inline constexpr int16_t kLastJob = kJobGivenTree;  // the item after it is Quit

// DataType: what the sequences are.
inline constexpr int16_t kProtein = 1;
inline constexpr int16_t kNucleotide = 2;

// ExcludeSites: where a site with a gap or an ambiguous character goes.
inline constexpr int16_t kExcludeFromAll = 1;   // out of the whole data set
inline constexpr int16_t kExcludePairwise = 2;  // skipped by the pairs it touches

// SaveTree: which candidates of job 4 get a report.
inline constexpr int16_t kSaveEveryTree = 1;
inline constexpr int16_t kSaveGoodTrees = 2;  // those the test does not reject

// VarType: where the covariances of the distances come from.
inline constexpr int16_t kVarRough = 1;     // diagonal only, in the scratch file
inline constexpr int16_t kVarFullFile = 2;  // the whole matrix in the scratch file
inline constexpr int16_t kVarOnDemand = 3;  // computed when needed
inline constexpr int16_t kVarNone = 4;

// Search_Strategy: the items of the strategy menu.
inline constexpr int16_t kSearchNeighbours = 1;  // dt = 2 and 4 only
inline constexpr int16_t kSearchNeighboursThenBootstrap = 2;
inline constexpr int16_t kSearchBootstrapOnly = 3;

}  // namespace fen
