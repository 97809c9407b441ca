// Reading one Newick tree: its shape, its leaf names and the [comments]
// after each node. Branch lengths and inner node labels are read past and
// dropped.
#pragma once

#include <string>
#include <vector>

namespace nwk {

struct ReadNode {
  std::string name;           // a leaf's name as written (quotes removed, '' made ')
  std::vector<int> children;  // indices into ReadTree::nodes; none for a leaf
  std::string comments;       // inside the [ ] after the node's label or length, ','-joined
  int line = 1, column = 1;   // where the node starts in the text
};

struct ReadTree {
  std::vector<ReadNode> nodes;
  int root = -1;
};

// Parses the first tree of `text`; only blanks and comments may follow its
// ";". false with the reason in `error`, which names the line and column.
bool read_newick(const std::string& text, ReadTree& tree, std::string& error);

// True when the text starts (blanks aside) with "#NEXUS", in any case.
bool is_nexus(const std::string& text);

// The first tree of a NEXUS file's TREES block, its leaves named through
// the block's TRANSLATE table; false with the reason in `error`.
bool read_nexus_tree(const std::string& text, ReadTree& tree, std::string& error);

// The leaves' names below node `at`, in the order the text has them.
std::vector<std::string> leaf_names(const ReadTree& tree, int at);

}  // namespace nwk
