#include "praxol/twin_support.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/platform.h"
#include "praxol/tree_export.h"

namespace praxol {

namespace {

struct TwinNode {
  int parent = -1;
  int kids = 0;
  std::string name;
  std::string comments;  // the text of every [...] after the node, joined by ','
};

TwinNode child_of(int parent) {
  TwinNode t;
  t.parent = parent;
  return t;
}

std::string trim(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return "";
  const std::size_t b = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(a, b - a + 1));
}

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool delimiter(char c) {
  return blank(c) || std::strchr("()[]':;,", c) != nullptr;
}

// A Newick reader of just what the support needs: the shape, the tips'
// names and the comments. No recursion, so a deep tree is no danger.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  bool read(std::vector<TwinNode>& nodes) {
    nodes.assign(1, TwinNode{});
    skip_blanks_and_comments(nullptr);
    int cur = 0;
    for (;;) {
      // A node's start: its subtree, or a tip.
      while (peek() == '(') {
        ++at_;
        ++nodes[cur].kids;
        nodes.push_back(child_of(cur));
        cur = static_cast<int>(nodes.size()) - 1;
        skip_blanks();
      }
      // Its label, comments and length, then what follows.
      for (;;) {
        if (!read_tail(nodes[cur])) return false;
        const char c = peek();
        if (c == ')') {
          if (nodes[cur].parent < 0) return false;
          ++at_;
          cur = nodes[cur].parent;
          continue;
        }
        if (c == ',') {
          const int up = nodes[cur].parent;
          if (up < 0) return false;
          ++at_;
          ++nodes[up].kids;
          nodes.push_back(child_of(up));
          cur = static_cast<int>(nodes.size()) - 1;
          skip_blanks();
          break;
        }
        if (c == ';' || c == '\0') return cur == 0 && nodes.size() > 1;
        return false;
      }
    }
  }

 private:
  char peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }

  void skip_blanks() {
    while (at_ < s_.size() && blank(s_[at_])) ++at_;
  }

  // Comments may nest; an unclosed one spoils the text.
  bool comment(std::string* into) {
    const std::size_t start = ++at_;
    int depth = 1;
    while (at_ < s_.size() && depth > 0) {
      if (s_[at_] == '[') ++depth;
      if (s_[at_] == ']') --depth;
      ++at_;
    }
    if (depth > 0) return false;
    if (into) {
      if (!into->empty()) *into += ',';
      *into += s_.substr(start, at_ - 1 - start);
    }
    return true;
  }

  bool skip_blanks_and_comments(std::string* into) {
    for (;;) {
      skip_blanks();
      if (peek() != '[') return true;
      if (!comment(into)) return false;
    }
  }

  bool label(std::string& out) {
    if (peek() == '\'') {
      ++at_;
      for (;;) {
        if (at_ >= s_.size()) return false;
        const char c = s_[at_++];
        if (c != '\'') {
          out += c;
        } else if (peek() == '\'') {
          out += '\'';
          ++at_;
        } else {
          return true;
        }
      }
    }
    while (at_ < s_.size() && !delimiter(s_[at_])) out += s_[at_++];
    return true;
  }

  bool read_tail(TwinNode& node) {
    if (!skip_blanks_and_comments(&node.comments) || !label(node.name) ||
        !skip_blanks_and_comments(&node.comments))
      return false;
    if (peek() == ':') {
      ++at_;
      skip_blanks();
      while (at_ < s_.size() && !delimiter(s_[at_])) ++at_;
    }
    return skip_blanks_and_comments(&node.comments);
  }

  std::string_view s_;
  std::size_t at_ = 0;
};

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
std::vector<int> tip_otus(const Report& r, const std::vector<TwinNode>& nodes) {
  for (const std::vector<std::string>* names : {&r.full_names, &r.names}) {
    std::unordered_map<std::string, int> otu;
    for (std::size_t k = 0; k < names->size(); ++k)
      if (!otu.emplace(trim((*names)[k]), static_cast<int>(k)).second) otu[trim((*names)[k])] = -1;
    std::vector<int> of(nodes.size(), -1);
    std::vector<bool> seen(static_cast<std::size_t>(r.n), false);
    bool ok = true;
    for (std::size_t i = 0; i < nodes.size() && ok; ++i) {
      if (nodes[i].kids) continue;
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
  std::vector<TwinNode> nodes;
  if (!Reader(twin).read(nodes)) return {};
  const std::vector<int> otu = tip_otus(r, nodes);
  if (otu.empty()) return {};
  std::map<Split, int> branch;
  if (!report_splits(r, branch)) return {};

  // Tips below each node: children always follow their parent.
  const std::size_t words = (static_cast<std::size_t>(r.n) + 63) / 64;
  std::vector<Split> below(nodes.size(), Split(words, 0));
  for (std::size_t i = nodes.size(); i-- > 1;) {
    if (!nodes[i].kids) add_tip(below[i], otu[i]);
    for (std::size_t w = 0; w < words; ++w) below[nodes[i].parent][w] |= below[i][w];
  }
  std::vector<double> support(r.branches.size(), -1.0);
  std::vector<bool> matched(r.branches.size(), false);
  std::size_t interior = 0;
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    if (!nodes[i].kids) continue;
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
  std::FILE* f = plat::open_file(newick_path(report_path), "rb");
  if (!f) return {};
  std::string text;
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  return bad ? std::vector<double>{} : support_from_twin(r, text);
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
