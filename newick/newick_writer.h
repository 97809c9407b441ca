// The Newick text of a tree report: the unrooted tree as the report draws
// it, hung from its node of degree three, with lengths, confidence as node
// labels and [&se=...,conf=...] comments; with bootstrap support the
// support is the node label and the comment adds ",boot=...". The analysis writes it beside
// every report and the viewer writes it on request: both give these bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nwk {

// What a branch line of the report says about the branch's length.
enum class Support { Level, Roughly, Unknown, NotTested };

struct Branch {
  int child = 0;   // 1-based node at the branch's far end (1..n: the OTUs)
  int parent = 0;  // 1-based node it hangs from; 2n-2 is the root
  double length = 0.0;
  double se = 0.0;
  double conf = 0.0;  // percent, for Level and Roughly
  Support support = Support::NotTested;
  int boot = -1;  // percent of bootstrap replications holding the branch; -1 none
};

struct Tree {
  std::vector<std::string> names;  // names[0] is OTU 1, bytes as the data have them
  std::vector<Branch> branches;    // 2n - 3, in the report's order
  int32_t saturated_pairs = 0;     // told in a comment at the root when above 0
};

// A name as Newick needs it: quoted, inner quotes doubled, when it holds
// blanks or ()[]':;, or is empty; otherwise as it is.
std::string newick_name(const std::string& name);

// The report's six decimals without trailing zeros: 0.012300 gives 0.0123.
std::string newick_number(double v);

// One line ending in ";" and LF; empty when the branches do not form the
// report's tree (every node reached once from the root, which has three
// children).
std::string newick_text(const Tree& t);

}  // namespace nwk
