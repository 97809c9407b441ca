// A small Newick reader for the tests, written from the format alone:
// labels (quoted with doubled inner quotes, or bare), lengths and
// bracketed comments, in any order after a node.
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace nwtest {

struct Node {
  std::string label;  // a tip's name or an interior node's label
  std::vector<std::string> comments;
  double length = 0.0;
  bool has_length = false;
  std::vector<Node> kids;
};

struct Reader {
  const std::string& s;
  std::size_t i = 0;
  bool ok = true;

  char peek() const { return i < s.size() ? s[i] : '\0'; }
  void expect(char c) {
    if (peek() != c) ok = false;
    ++i;
  }
  std::string label() {
    std::string out;
    if (peek() == '\'') {
      ++i;
      for (;;) {
        if (i >= s.size()) {
          ok = false;
          return out;
        }
        if (s[i] == '\'') {
          if (i + 1 < s.size() && s[i + 1] == '\'') {
            out += '\'';
            i += 2;
            continue;
          }
          ++i;
          return out;
        }
        out += s[i++];
      }
    }
    while (i < s.size() && std::string("()[]':;, \t\n").find(s[i]) == std::string::npos)
      out += s[i++];
    return out;
  }
  void comments_into(std::vector<std::string>& to) {
    while (peek() == '[') {
      const std::size_t end = s.find(']', i);
      if (end == std::string::npos) {
        ok = false;
        i = s.size();
        return;
      }
      to.push_back(s.substr(i + 1, end - i - 1));
      i = end + 1;
    }
  }
  Node node() {
    Node n;
    if (peek() == '(') {
      ++i;
      n.kids.push_back(node());
      while (ok && peek() == ',') {
        ++i;
        n.kids.push_back(node());
      }
      expect(')');
    }
    n.label = label();
    comments_into(n.comments);
    if (peek() == ':') {
      ++i;
      char* stop = nullptr;
      n.length = std::strtod(s.c_str() + i, &stop);
      n.has_length = stop != s.c_str() + i;
      i = static_cast<std::size_t>(stop - s.c_str());
    }
    comments_into(n.comments);
    return n;
  }
};

// The tree of one line "...;\n"; ok is false on anything else.
inline Node parse(const std::string& text, bool& ok) {
  Reader r{text};
  Node root = r.node();
  r.expect(';');
  if (r.peek() == '\n') ++r.i;
  ok = r.ok && r.i == text.size();
  return root;
}

// "&se=0.02,conf=99.96" as a map; empty for other comments.
inline std::map<std::string, std::string> fields(const std::vector<std::string>& comments) {
  std::map<std::string, std::string> out;
  for (const std::string& c : comments) {
    if (c.empty() || c[0] != '&') continue;
    std::size_t at = 1;
    while (at < c.size()) {
      std::size_t comma = c.find(',', at);
      if (comma == std::string::npos) comma = c.size();
      const std::string item = c.substr(at, comma - at);
      const std::size_t eq = item.find('=');
      out[item.substr(0, eq)] = eq == std::string::npos ? "" : item.substr(eq + 1);
      at = comma + 1;
    }
  }
  return out;
}

}  // namespace nwtest
