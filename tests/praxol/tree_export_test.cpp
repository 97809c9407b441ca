// Newick export read back by a small independent Newick reader, and the
// phylogram appended as text.
#include "praxol/tree_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "praxol_test_util.h"

namespace praxol {
namespace {

using praxol_test::read_file;
using praxol_test::TempDir;

// A node of the Newick text: label, bracketed comment, length, children.
struct NwNode {
  std::string name;
  std::string comment;
  double length = 0.0;
  bool has_length = false;
  std::vector<NwNode> kids;
};

struct NwReader {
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
    while (i < s.size() && std::string("()[]':;, ").find(s[i]) == std::string::npos) out += s[i++];
    return out;
  }
  NwNode node() {
    NwNode n;
    if (peek() == '(') {
      ++i;
      n.kids.push_back(node());
      while (peek() == ',') {
        ++i;
        n.kids.push_back(node());
      }
      expect(')');
    }
    n.name = label();
    if (peek() == '[') {
      const std::size_t end = s.find(']', i);
      if (end == std::string::npos) {
        ok = false;
        return n;
      }
      n.comment = s.substr(i + 1, end - i - 1);
      i = end + 1;
    }
    if (peek() == ':') {
      ++i;
      char* stop = nullptr;
      n.length = std::strtod(s.c_str() + i, &stop);
      n.has_length = stop != s.c_str() + i;
      i = static_cast<std::size_t>(stop - s.c_str());
    }
    return n;
  }
};

NwNode parse_newick(const std::string& text, bool& ok) {
  NwReader r{text};
  NwNode root = r.node();
  r.expect(';');
  ok = r.ok && r.i == text.size();
  return root;
}

// "&se=0.02,conf=99.96" as a map.
std::map<std::string, std::string> fields(const std::string& comment) {
  std::map<std::string, std::string> out;
  if (comment.empty() || comment[0] != '&') return out;
  std::size_t at = 1;
  while (at < comment.size()) {
    std::size_t comma = comment.find(',', at);
    if (comma == std::string::npos) comma = comment.size();
    const std::string item = comment.substr(at, comma - at);
    const std::size_t eq = item.find('=');
    out[item.substr(0, eq)] = eq == std::string::npos ? "" : item.substr(eq + 1);
    at = comma + 1;
  }
  return out;
}

const char kQuoted[] =
    "4 sequences \r\n1 Homo sapiens\r\n2 O'Brien\r\n3 Pan_troglodytes\r\n4 Gorilla\r\n"
    "  1 and   5  0.012300 \xF1 0.004500    99.38%\r\n"
    "  2 and   5  0.100000 \xF1 0.000000    0.00% (?)\r\n"
    "  3 and   6  0.250000 \xF1 0.030000    97.50% (Roughly)\r\n"
    "  4 and   6  -0.001000 \xF1 0.002000    38.30%\r\n"
    "  5 and   6  0.600000 \xF1 0.100000    99.96%\r\n"
    "Sum of branch lengths: 0.961300\r\n";

TEST(NewickExport, ReadBackByAnIndependentReader) {
  const Report r = parse_report(kQuoted);
  ASSERT_EQ(r.error, 0);
  // Root in the middle of branch 5 (0.3 either side), chosen so the
  // expected tree is easy to state: ((Homo, O'Brien), (Pan, Gorilla)).
  const std::string text = newick_text(r, branch_root(r, 4));
  bool ok = false;
  const NwNode root = parse_newick(text, ok);
  ASSERT_TRUE(ok) << text;
  ASSERT_EQ(root.kids.size(), 2u) << text;
  const NwNode& left = root.kids[0];
  const NwNode& right = root.kids[1];
  EXPECT_NEAR(left.length, 0.3, 1e-9);
  EXPECT_NEAR(right.length, 0.3, 1e-9);
  EXPECT_EQ(fields(left.comment)["se"], "0.1");
  EXPECT_EQ(fields(left.comment)["conf"], "99.96");
  ASSERT_EQ(left.kids.size(), 2u);
  ASSERT_EQ(right.kids.size(), 2u);
  EXPECT_EQ(left.kids[0].name, "Homo sapiens");
  EXPECT_NEAR(left.kids[0].length, 0.0123, 1e-12);
  EXPECT_EQ(fields(left.kids[0].comment)["se"], "0.0045");
  EXPECT_EQ(fields(left.kids[0].comment)["conf"], "99.38");
  EXPECT_EQ(left.kids[1].name, "O'Brien");
  EXPECT_EQ(fields(left.kids[1].comment).count("conf"), 0u);  // level unknown
  EXPECT_EQ(right.kids[0].name, "Pan_troglodytes");
  EXPECT_EQ(fields(right.kids[0].comment)["conf"], "97.50");
  EXPECT_EQ(right.kids[1].name, "Gorilla");
  EXPECT_NEAR(right.kids[1].length, -0.001, 1e-12);  // the report's value
  // Quoting: blanks, quotes and underscores need it, plain names do not.
  EXPECT_NE(text.find("'Homo sapiens'"), std::string::npos);
  EXPECT_NE(text.find("'O''Brien'"), std::string::npos);
  EXPECT_NE(text.find("'Pan_troglodytes'"), std::string::npos);
  EXPECT_NE(text.find("Gorilla["), std::string::npos);
  EXPECT_EQ(newick_name(""), "''");

  // Midpoint root on a node gives three subtrees at the top.
  const Report star = parse_report(
      "3 OTUs \n1 A\n2 B\n3 C\n  1 and   4  1.0\n  2 and   4  2.0\n  3 and   4  2.0\n");
  const NwNode s = parse_newick(newick_text(star, midpoint_root(star)), ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(s.kids.size(), 3u);
}

TEST(NewickExport, FilesBesideTheReportAndInTheCurrentFolder) {
  TempDir dir;
  const std::string report = (dir / "PRIM0003.tre").string();
  EXPECT_EQ(newick_path(report), (dir / "PRIM0003.nwk").string());
  const Report r = parse_report(kQuoted);
  ASSERT_TRUE(write_newick(newick_path(report), newick_text(r, midpoint_root(r))));
  const std::string nwk = read_file(dir / "PRIM0003.nwk");
  ASSERT_GE(nwk.size(), 3u);
  EXPECT_EQ(nwk.substr(nwk.size() - 3), ";\r\n");
  EXPECT_EQ(nwk.find('\n'), nwk.size() - 1);

  EXPECT_FALSE(write_newick((dir / "no/such/dir/x.nwk").string(), "x;"));
}

// PRAXOL.OUT is UTF-8 with LF: the drawing's code page 437 as Unicode, a
// name's UTF-8 kept, a name byte that is no UTF-8 read as code page 437.
TEST(PictureExport, Utf8WithLineFeeds) {
  TempDir dir;
  std::string text = kQuoted;
  text.replace(text.find("Gorilla"), 7, "Na\x8Amu");       // UTF-8 e-acute
  text.replace(text.find("O'Brien"), 7, "G\xC3\xA9rard");  // code page 437 e-grave
  const Report r = parse_report(text);
  ASSERT_EQ(r.error, 0);
  const Phylogram pg = draw_phylogram(r, midpoint_root(r), 95.0);
  const std::string out = (dir / "PRAXOL.OUT").string();
  ASSERT_TRUE(append_picture(out, "first \xC3\x85", pg));
  ASSERT_TRUE(append_picture(out, "second", pg));
  const std::string file = read_file(out);
  EXPECT_EQ(file.find('\r'), std::string::npos);
  EXPECT_EQ(file.rfind("first \xC3\x85\n\n", 0), 0u);
  EXPECT_NE(file.find("\n\nsecond\n\n"), std::string::npos);
  EXPECT_NE(file.find("Gérard"), std::string::npos);
  EXPECT_NE(file.find("Naèmu"), std::string::npos);
  // Every row of the page, its characters mapped one by one.
  // Every row of the page, its drawing mapped cell by cell, the names as
  // they should read.
  for (int y = 0; y < pg.height; ++y) {
    std::string raw = pg.row_text(y);
    for (const auto& [from, mark] : {std::pair{"G\xC3\xA9rard", "\x01"}, {"Na\x8Amu", "\x02"}})
      if (raw.find(from) != std::string::npos) raw.replace(raw.find(from), strlen(from), mark);
    std::string row = praxol_test::utf8(raw);
    for (const auto& [mark, to] : {std::pair{'\x01', "Gérard"}, {'\x02', "Naèmu"}})
      if (row.find(mark) != std::string::npos) row.replace(row.find(mark), 1, to);
    EXPECT_NE(file.find("\n" + row + "\n"), std::string::npos) << row;
  }
  // A name quoted in a note: Gérard ends the longest path.
  EXPECT_NE(file.find("\n Root: midpoint of the longest path, Pan_troglodytes to Gérard ("),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("─"), std::string::npos);
  EXPECT_NE(file.find(" ± "), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 2), "\n\n");
  // A file that cannot take the picture is told with its reason, and keeps
  // what it had.
  std::string why;
  const std::string missing = (dir / "no/such/dir/PRAXOL.OUT").string();
  EXPECT_FALSE(append_picture(missing, "x", pg, &why));
  EXPECT_EQ(why, "Cannot write " + missing + ": No such file or directory");
  std::filesystem::create_symlink("/dev/full", dir / "FULL.OUT");
  EXPECT_FALSE(append_picture((dir / "FULL.OUT").string(), "x", pg, &why));
  EXPECT_NE(why.find(": No space left on device"), std::string::npos) << why;
  EXPECT_EQ(read_file(out), file);
}

}  // namespace
}  // namespace praxol
