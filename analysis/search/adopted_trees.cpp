#include "analysis/search/adopted_trees.h"

#include <set>
#include <string>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/canonical_topology.h"

namespace fen {

namespace {

// One string per canonical topology (its cells in row order): equal
// strings are the same tree, whatever the side codes of branch were.
std::set<std::string> adopted;

std::string key_of_branch() {
  const int n = number_of_OTU;
  ChMatrix canonical;
  if (!make_topo(branch, canonical, n)) return std::string();
  std::string key;
  key.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 3));
  for (const auto& row : canonical)
    for (int8_t c : row) key.push_back(static_cast<char>('0' + c));
  return key;
}

}  // namespace

void forget_adopted_trees() {
  adopted.clear();
}

void remember_adopted_tree() {
  adopted.insert(key_of_branch());
}

int adopted_before() {
  if (adopted.empty()) return 0;
  return adopted.count(key_of_branch()) ? 1 : 0;
}

}  // namespace fen
