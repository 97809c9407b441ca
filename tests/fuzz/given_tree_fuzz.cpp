// Any bytes as a Newick (or NEXUS) tree file; its own leaf names as the data set's, so
// that a tree read is also matched, unrooted and coded.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "analysis/trees/given_tree.h"
#include "newick/newick_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  nwk::ReadTree tree;
  std::string error;
  const bool nexus = nwk::is_nexus(text);
  if (!(nexus ? nwk::read_nexus_tree(text, tree, error) : nwk::read_newick(text, tree, error))) {
    if (error.empty()) std::abort();
    return 0;
  }
  const std::vector<std::string> leaves = nwk::leaf_names(tree, tree.root);
  const std::set<std::string> distinct(leaves.begin(), leaves.end());
  if (distinct.size() > 300) return 0;
  const std::vector<std::string> otus(distinct.begin(), distinct.end());
  fen::ChMatrix codes;
  std::vector<std::string> why;
  if (!fen::given_tree_codes(tree, otus, codes, why)) {
    if (why.empty()) std::abort();
    return 0;
  }
  // Every OTU's row holds it alone as code 1 and the rest in two groups;
  // every interior row has four groups.
  const int n = static_cast<int>(otus.size());
  if (codes.size() != static_cast<std::size_t>(2 * n - 3)) std::abort();
  for (int r = 0; r < 2 * n - 3; ++r) {
    int count[5] = {0, 0, 0, 0, 0};
    for (int8_t c : codes[static_cast<std::size_t>(r)]) {
      if (c < 1 || c > 4) std::abort();
      ++count[c];
    }
    if (r < n && (codes[static_cast<std::size_t>(r)][static_cast<std::size_t>(r)] != 1 ||
                  count[1] != 1 || count[2] == 0 || count[3] == 0 || count[4] != 0))
      std::abort();
    if (r >= n && std::count(count + 1, count + 5, 0) != 0) std::abort();
  }
  return 0;
}
