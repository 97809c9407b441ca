// The job "Test a given tree": a tree the user brings, judged against the
// last saved ME tree (or the NJ tree) as the search judges a candidate.
#pragma once

#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"

namespace fen {

// The file's tree on the data set's OTUs (names) as side codes in `codes`.
// 1 done; 0 with the reasons in `why`, one line each, the first naming the
// file.
int read_given_tree(const std::string& path, ChMatrix& codes, std::vector<std::string>& why);

// What the given tree was measured against.
enum class Reference { None, SavedME, SavedNJ, NewNJ };

// Makes the tree in branch the yardstick without reporting it: S_ME, the
// lower triangle of l_y and its canonical topology in `canonical`.
void take_as_reference(ChMatrix& canonical);

// Topological distance of two canonical topologies as the search counts
// it: twice the interior branches of one that the other lacks.
int topological_distance(const ChMatrix& a, const ChMatrix& b, int n);

// Puts the saved ME tree (else the saved NJ tree, else the NJ tree of d)
// into branch and says which it is.
Reference load_reference();

// The job: the reference, then the given tree's lengths with standard
// errors, D = S(given) - S(reference) with sD, its confidence and the
// decision at Significance, and its candidate report. 1 done, 0 not.
int test_given_tree(const ChMatrix& given);

}  // namespace fen
