// Newick text of an unrooted tree given by its splits (the consensus of
// bootstrap replications), names and numbers as the report's twin has them.
#pragma once

#include <string>
#include <vector>

namespace fen {

// A group of OTUs cut off by one interior branch: members[i] is '1' for the
// OTUs on the side without OTU 0, '0' for the others.
struct NewickClade {
  std::string members;
  std::string label;    // node label (support), may be empty
  std::string comment;  // text inside "[&...]", may be empty
  double length = 0.0;
  bool has_length = false;
};

// One OTU's external branch.
struct NewickLeaf {
  std::string comment;
  double length = 0.0;
  bool has_length = false;
};

// The tree hung at the node OTU 0 joins, children in OTU order, ending in
// ";\n". The clades must be compatible; leaves is empty or one per name.
std::string newick_of_clades(const std::vector<std::string>& names,
                             const std::vector<NewickClade>& clades,
                             const std::vector<NewickLeaf>& leaves);

}  // namespace fen
