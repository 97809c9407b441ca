// Newick text of an unrooted tree given by its splits: what the support
// twin of a report and the consensus of the replications are written as.
// Both, and any other Newick fenlak writes, take names and numbers from here.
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

// A name quoted (quotes doubled) when Newick would read it otherwise.
std::string newick_name(const std::string& name);

// The report's six decimals without trailing zeros: 0.012300 gives 0.0123.
std::string newick_number(double v);

// The tree hung at the node OTU 0 joins, children in OTU order, ending in
// ";\n". The clades must be compatible; leaves is empty or one per name.
std::string newick_of_clades(const std::vector<std::string>& names,
                             const std::vector<NewickClade>& clades,
                             const std::vector<NewickLeaf>& leaves);

}  // namespace fen
