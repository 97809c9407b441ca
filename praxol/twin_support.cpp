#include "praxol/twin_support.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "newick/newick_reader.h"
#include "platform/platform.h"
#include "praxol/tree_export.h"

namespace praxol {

namespace {

std::string trim(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return "";
  const std::size_t b = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(a, b - a + 1));
}

// The value of boot= among a comment's key=value pairs; -1 when there is
// none or it is no percentage.
double boot_value(const std::string& comments) {
  double found = -1.0;
  std::size_t at = 0;
  while (at <= comments.size()) {
    std::size_t end = comments.find(',', at);
    if (end == std::string::npos) end = comments.size();
    std::string pair = trim(std::string_view(comments).substr(at, end - at));
    at = end + 1;
    if (!pair.empty() && pair[0] == '&') pair = trim(std::string_view(pair).substr(1));
    if (pair.rfind("boot", 0) != 0) continue;
    const std::string rest = trim(std::string_view(pair).substr(4));
    if (rest.empty() || rest[0] != '=') continue;
    const std::string value = trim(std::string_view(rest).substr(1));
    char* stop = nullptr;
    const double v = value.empty() ? -1.0 : std::strtod(value.c_str(), &stop);
    found = stop && *stop == '\0' && std::isfinite(v) && v >= 0.0 && v <= 100.0 ? v : -1.0;
  }
  return found;
}

using Split = std::vector<uint64_t>;

void add_tip(Split& s, int otu) {
  s[static_cast<std::size_t>(otu) / 64] |= uint64_t{1} << (otu % 64);
}

// The side of a split without OTU 1 (bit 0), so both ends give one key.
Split canonical(Split s, int n) {
  if (s.empty() || !(s[0] & 1)) return s;
  for (uint64_t& w : s) w = ~w;
  if (n % 64) s.back() &= (uint64_t{1} << (n % 64)) - 1;
  return s;
}

// OTU (0-based) of each tip of the twin, by the report's whole names, or
// else by its cut ones; empty unless every OTU is there exactly once.
std::vector<int> tip_otus(const Report& r, const std::vector<nwk::ReadNode>& nodes) {
  for (const std::vector<std::string>* names : {&r.full_names, &r.names}) {
    std::unordered_map<std::string, int> otu;
    for (std::size_t k = 0; k < names->size(); ++k)
      if (!otu.emplace(trim((*names)[k]), static_cast<int>(k)).second) otu[trim((*names)[k])] = -1;
    std::vector<int> of(nodes.size(), -1);
    std::vector<bool> seen(static_cast<std::size_t>(r.n), false);
    bool ok = true;
    for (std::size_t i = 0; i < nodes.size() && ok; ++i) {
      if (!nodes[i].children.empty()) continue;
      const auto it = otu.find(trim(nodes[i].name));
      ok = it != otu.end() && it->second >= 0 && !seen[it->second];
      if (ok) {
        seen[it->second] = true;
        of[i] = it->second;
      }
    }
    for (bool s : seen) ok = ok && s;
    if (ok) return of;
  }
  return {};
}

// Splits of the report's interior branches (index by branch), hung from
// their parent numbers.
bool report_splits(const Report& r, std::map<Split, int>& out) {
  const int n = r.n, nodes = 2 * n - 1;
  const std::size_t words = (static_cast<std::size_t>(n) + 63) / 64;
  std::vector<int> branch_of(static_cast<std::size_t>(nodes) + 1, -1);
  for (std::size_t k = 0; k < r.branches.size(); ++k) {
    const int c = r.branches[k].child;
    if (c < 1 || c > nodes || branch_of[c] >= 0) return false;
    branch_of[c] = static_cast<int>(k);
  }
  std::vector<Split> below(static_cast<std::size_t>(nodes) + 1, Split(words, 0));
  for (int otu = 0; otu < n; ++otu) {
    // Up from each tip to the root; a walk longer than the tree is a cycle.
    int v = otu + 1, steps = 0;
    while (branch_of[v] >= 0 && steps++ <= nodes) {
      add_tip(below[v], otu);
      v = r.branches[branch_of[v]].parent;
      if (v < 1 || v > nodes) return false;
    }
    if (steps > nodes) return false;
  }
  for (std::size_t k = 0; k < r.branches.size(); ++k)
    if (r.branches[k].child > n)
      out[canonical(below[r.branches[k].child], n)] = static_cast<int>(k);
  return true;
}

}  // namespace

std::vector<double> support_from_twin(const Report& r, std::string_view twin) {
  // Most twins are a report's ordinary one: not worth reading the tree.
  if (r.error || r.n < 3 || twin.find("boot") == std::string_view::npos) return {};
  nwk::ReadTree tree;
  std::string error;
  if (!nwk::read_newick(std::string(twin), tree, error)) return {};
  const std::vector<nwk::ReadNode>& nodes = tree.nodes;
  const std::vector<int> otu = tip_otus(r, nodes);
  if (otu.empty()) return {};
  std::map<Split, int> branch;
  if (!report_splits(r, branch)) return {};

  // Tips below each node: the reader puts every node after its parent.
  const std::size_t words = (static_cast<std::size_t>(r.n) + 63) / 64;
  std::vector<Split> below(nodes.size(), Split(words, 0));
  for (std::size_t i = nodes.size(); i-- > 0;) {
    if (nodes[i].children.empty()) add_tip(below[i], otu[i]);
    for (int k : nodes[i].children)
      for (std::size_t w = 0; w < words; ++w) below[i][w] |= below[static_cast<std::size_t>(k)][w];
  }
  std::vector<double> support(r.branches.size(), -1.0);
  std::vector<bool> matched(r.branches.size(), false);
  std::size_t interior = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].children.empty() || static_cast<int>(i) == tree.root) continue;
    const Split key = canonical(below[i], r.n);
    int tips = 0;
    for (uint64_t w : key) tips += std::popcount(w);
    // A node of one child, or the second half of a rooted twin's root.
    if (tips < 2 || tips > r.n - 2) continue;
    const auto it = branch.find(key);
    if (it == branch.end()) return {};  // a split the report does not have
    if (!matched[it->second]) ++interior;
    matched[it->second] = true;
    const double v = boot_value(nodes[i].comments);
    if (v >= 0.0) support[it->second] = v;
  }
  if (interior < branch.size() || !has_support(support)) return {};
  return support;
}

std::vector<double> read_twin_support(const Report& r, const std::string& report_path) {
  if (r.error) return {};
  std::string text;
  if (!read_file_bytes(newick_path(report_path), text)) return {};
  return support_from_twin(r, text);
}

bool has_support(const std::vector<double>& support) {
  for (double v : support)
    if (v >= 0.0) return true;
  return false;
}

double support_of(const std::vector<double>& support, int k) {
  return k >= 0 && static_cast<std::size_t>(k) < support.size() ? support[k] : -1.0;
}

bool weak_support(const std::vector<double>& support, int k) {
  const double v = support_of(support, k);
  return v >= 0.0 && v < kWeakSupport;
}

double least_support(const std::vector<double>& support) {
  double least = -1.0;
  for (double v : support)
    if (v >= 0.0 && (least < 0.0 || v < least)) least = v;
  return least;
}

}  // namespace praxol
