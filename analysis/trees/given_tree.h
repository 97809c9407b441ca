// A tree the user brings: its leaf names matched to the data set's, its
// shape checked binary (a rooted tree is unrooted), its side codes made as
// the program's own trees have them.
#pragma once

#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "newick/newick_reader.h"

namespace fen {

// otu[k] is the data set's OTU of leaf k (leaves in the text's order), -1
// where none; the lists name what keeps the tree from the data set.
struct NameMatch {
  std::vector<int> otu;
  std::vector<std::string> extra;      // leaves no OTU answers to
  std::vector<std::string> missing;    // OTUs no leaf names
  std::vector<std::string> twice;      // names of two leaves (or one OTU named twice)
  std::vector<std::string> ambiguous;  // leaves that fit several OTUs alike
  bool ok() const { return extra.empty() && missing.empty() && twice.empty() && ambiguous.empty(); }
};

// Each leaf to an OTU: first by the exact name, then ignoring case, then
// also with blanks and underscores the same (runs of them as one, none at
// the ends). A later rule only sees the leaves and OTUs the earlier left.
NameMatch match_names(const std::vector<std::string>& leaves, const std::vector<std::string>& otus);

// The problems of a match, one line each ("Not in the data set: a, b").
std::vector<std::string> name_problems(const NameMatch& m);

// The side codes of `tree` on the OTUs `otus` into `codes` (2n-3 rows of n
// cells: the OTUs' branches, then the interior ones). 1 done; 0 with the
// reasons in `why` (the names, or a node of more than three branches).
int given_tree_codes(const nwk::ReadTree& tree, const std::vector<std::string>& otus,
                     ChMatrix& codes, std::vector<std::string>& why);

}  // namespace fen
