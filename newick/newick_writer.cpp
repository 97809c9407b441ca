/*
 * Turns a report's branch list into one Newick line. newick_text hangs each child under its
 * parent, then walks from the root with its own stack and closes a node once its last child is
 * written. Below the root each node gets its name or label, its length and its comment from the
 * helpers. A list that fails a check gives an empty string, so no partial text gets out.
 */
#include "newick/newick_writer.h"

#include <cstdio>
#include <string_view>
#include <utility>

namespace nwk {

namespace {

std::string comment_text(const Branch& b) {
  switch (b.support) {
    case Support::Level:
    case Support::Roughly: {
      char c[64];
      std::snprintf(c, sizeof c, "%.2f", b.conf);
      return "se=" + newick_number(b.se) + ",conf=" + c;
    }
    case Support::Unknown:
      // The report's "(?)": no standard error could be had for this branch.
      return "se=?,conf=?";
    default:
      return "";
  }
}

std::string comment(const Branch& b) {
  std::string text = comment_text(b);
  if (b.boot >= 0) text += (text.empty() ? "boot=" : ",boot=") + std::to_string(b.boot);
  return text.empty() ? "" : "[&" + text + "]";
}

std::string node_label(const Branch& b) {
  if (b.boot >= 0) return std::to_string(b.boot);
  if (b.support != Support::Level && b.support != Support::Roughly) return "";
  char c[64];
  std::snprintf(c, sizeof c, "%.2f", b.conf);
  return c;
}

}  // namespace

std::string newick_name(const std::string& name) {
  bool quote = name.empty();
  for (unsigned char c : name)
    if (c <= ' ' || c == 0x7F ||
        std::string_view("()[]':;,").find(static_cast<char>(c)) != std::string_view::npos)
      quote = true;
  if (!quote) return name;
  std::string q = "'";
  for (char c : name) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

std::string newick_number(double v) {
  char b[512];
  std::snprintf(b, sizeof b, "%.6f", v);
  std::string s = b;
  // Zeros are cut only when there is a point: 100.000000 becomes 100, not 1. A tiny negative such
  // as -0.0000001 prints as -0.000000, shrinks to -0 and ends as 0.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

std::string newick_text(const Tree& t) {
  const int n = static_cast<int>(t.names.size());
  const int m = static_cast<int>(t.branches.size());
  if (n < 3 || m != 2 * n - 3) return "";
  const int root = 2 * n - 2;
  // Children of every node in the report's branch order.
  std::vector<std::vector<int>> kids(static_cast<std::size_t>(root) + 1);
  std::vector<int> branch_of(static_cast<std::size_t>(root) + 1, -1);
  for (int k = 0; k < m; ++k) {
    const Branch& b = t.branches[k];
    // Four OTUs give five branches and root 6, so children are 1 to 5. With no child allowed
    // twice, the m branches name each node below the root exactly once.
    if (b.child < 1 || b.child > m || b.parent < 1 || b.parent > root || b.child == b.parent ||
        branch_of[b.child] >= 0)
      return "";
    branch_of[b.child] = k;
    kids[b.parent].push_back(b.child);
  }
  if (kids[root].size() != 3) return "";

  std::string out;
  int visited = 0;
  // Iterative walk, (node, next child): deep trees do not use up the stack.
  std::vector<std::pair<int, std::size_t>> stack{{root, 0}};
  while (!stack.empty()) {
    auto& [v, next] = stack.back();
    const std::vector<int>& ks = kids[v];
    const bool tip = v <= n;
    if (tip != ks.empty()) return "";  // an OTU with children, or an empty interior node
    if (!tip && next == 0) out += '(';
    if (next < ks.size()) {
      if (next > 0) out += ',';
      // The child is copied and next advanced before push_back, which may move the stack's storage
      // and leave v and next dangling; hence the continue.
      const int child = ks[next++];
      if (static_cast<int>(stack.size()) > m) return "";  // a cycle
      stack.push_back({child, 0});
      continue;
    }
    if (!tip) out += ')';
    if (v != root) {
      const Branch& b = t.branches[branch_of[v]];
      out += tip ? newick_name(t.names[v - 1]) : node_label(b);
      out += ':' + newick_number(b.length) + comment(b);
      ++visited;
    }
    stack.pop_back();
  }
  // Branches joined in a ring away from the root pass the checks above but are never walked, so
  // the count falls short.
  if (visited != m) return "";
  if (t.saturated_pairs > 0) out += "[&saturated_pairs=" + std::to_string(t.saturated_pairs) + "]";
  return out + ";\n";
}

}  // namespace nwk
