// Rooting and drawing: the phylogram of a small tree against drawings
// worked out by hand from the layout rules.
#include "praxol/phylogram.h"

#include <gtest/gtest.h>

#include <string>

#include "praxol/report_reader.h"
#include "praxol/rooted_tree.h"
#include "praxol_test_util.h"

namespace praxol {
namespace {

using praxol_test::page_row;
using praxol_test::read_file;

const std::string kSet = std::string(VX_FIXTURES) + "/praxol/set";

Report fixture(const char* name) {
  Report r = read_report(kSet + "/" + name);
  EXPECT_EQ(r.error, 0) << name;
  return r;
}

std::string rep(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// PRIM0000: ((Human 0.2, Chimp 0.1) 0.36 (Gorilla 0.24, Orangutan 0.4)).
// The longest path, Orangutan to Human, is 0.96; its midpoint lies 0.08
// from node 6 on branch 5, which is 0.36 long, so 0.28 from node 5.
TEST(Rooting, MidpointOfTheLongestPath) {
  const Report r = fixture("PRIM0000.tre");
  const RootPlace p = midpoint_root(r);
  EXPECT_TRUE(p.midpoint);
  EXPECT_EQ(p.tip_a, 4);
  EXPECT_EQ(p.tip_b, 1);
  EXPECT_NEAR(p.longest, 0.96, 1e-12);
  EXPECT_EQ(p.branch, 4);
  EXPECT_NEAR(p.to_child, 0.28, 1e-12);

  // Midpoint on a node: a star of three OTUs of 1, 1 and 2 (longest path
  // 3, from OTU 3 to OTU 1; 1.5 from OTU 3 is inside its own branch).
  const Report star = parse_report(
      "3 OTUs \n1 A\n2 B\n3 C\n  1 and   4  1.0\n  2 and   4  1.0\n  3 and   4  2.0\n");
  const RootPlace q = midpoint_root(star);
  EXPECT_EQ(q.branch, 2);
  EXPECT_NEAR(q.to_child, 1.5, 1e-12);
  // With 1, 2 and 2 the midpoint of OTU 2 to OTU 3 (path 4) is node 4.
  const Report even = parse_report(
      "3 OTUs \n1 A\n2 B\n3 C\n  1 and   4  1.0\n  2 and   4  2.0\n  3 and   4  2.0\n");
  const RootPlace e = midpoint_root(even);
  EXPECT_EQ(e.branch, -1);
  EXPECT_EQ(e.node, 4);
}

// Worked by hand: depth 0.48 spread over 48 columns (100 per unit) from
// column 1; node 5 at 0.28 (column 29), node 6 at 0.08 (column 9), Human
// and Orangutan at column 49, Chimp 39, Gorilla 33. OTU rows 0, 2, 4, 6;
// node 5 on row 1, node 6 on row 5, the root on row 3. Whiskers of
// 2, 6, 3 and 4 columns either side of the tips; branches 2 (90.30) and 5
// (92.82, the root's, no whisker) below 95 % are dotted, Chimp's whisker in
// "=". Scale bar 0.1 = 10 columns.
TEST(Phylogram, SmallTreeDrawnByHand) {
  const Report r = fixture("PRIM0000.tre");
  const Phylogram pg = draw_phylogram(r, midpoint_root(r), 95.0);
  const std::string want[] = {
      rep(" ", 29) + "┌" + rep("─", 17) + rep("═", 5) + " Human  99.96",
      " ┌" + rep("·", 27) + "┤",
      " │" + rep(" ", 27) + "└" + rep("·", 3) + rep("=", 13) + " Chimp  90.30",
      "─┤",
      " │" + rep(" ", 7) + "┌" + rep("─", 20) + rep("═", 7) + " Gorilla  99.96",
      " └" + rep("·", 7) + "┤",
      rep(" ", 9) + "└" + rep("─", 35) + rep("═", 9) + " Orangutan  99.96",
      "",
      " ├" + rep("─", 9) + "┤ 0.1",
      "",
      " Root: midpoint of the longest path, Orangutan to Human (0.960000)",
      " Root branch, branch 5: 0.360000 ± 0.200000, confidence 92.82",
      " ══ standard error   ·· == confidence below 95%   numbers: confidence level %",
  };
  ASSERT_EQ(pg.height, 13);
  EXPECT_EQ(pg.width, 80);
  for (int y = 0; y < 13; ++y) EXPECT_EQ(page_row(pg, y), want[y]) << "row " << y;

  // At 50 % no branch is weak: the dotted lines become plain.
  const Phylogram strong = draw_phylogram(r, midpoint_root(r), 50.0);
  EXPECT_EQ(page_row(strong, 1), " ┌" + rep("─", 27) + "┤");
  EXPECT_NE(page_row(strong, 2).find("└───═"), std::string::npos);
}

// Root in the middle of Chimp's branch: depth 0.81 over 48 columns
// (59.26 per unit). Node 5 at 0.05 (column 4), node 6 at 0.41 (column 25)
// with a whisker of round(0.2 x 59.26) = 12 columns and its level after
// it; Chimp, on the root's other side, has neither.
TEST(Phylogram, RerootedOnAChosenBranch) {
  const Report r = fixture("PRIM0000.tre");
  const RootPlace p = branch_root(r, 1);
  EXPECT_FALSE(p.midpoint);
  EXPECT_NEAR(p.to_child, 0.05, 1e-12);
  const Phylogram pg = draw_phylogram(r, p, 95.0);
  EXPECT_EQ(page_row(pg, 3), " │  └" + rep("·", 8) + rep("=", 12) + "╪" + rep("=", 12) + " 92.82");
  EXPECT_EQ(page_row(pg, 6), " └··· Chimp");
  EXPECT_EQ(page_row(pg, 8), " ├" + rep("─", 11) + "┤ 0.2");
  EXPECT_EQ(page_row(pg, 10), " Root: middle of branch 2 (Chimp) (chosen)");
}

TEST(Phylogram, NegativeLengthsAndReportsWithoutStandardErrors) {
  std::string text = read_file(kSet + "/PRIM0000.tre");
  const std::string from = "0.400000", to = "-0.010000";
  text.replace(text.find(from), from.size(), to);
  const Report neg = parse_report(text);
  ASSERT_EQ(neg.error, 0);
  const Phylogram pg = draw_phylogram(neg, midpoint_root(neg), 95.0);
  bool marked = false, listed = false;
  for (int y = 0; y < pg.height; ++y) {
    const std::string row = page_row(pg, y);
    marked = marked || row.find("!Orangutan") != std::string::npos;
    listed = listed || row == " Negative lengths drawn as zero (!): 4 (-0.010000)";
  }
  EXPECT_TRUE(marked);
  EXPECT_TRUE(listed);

  const Report untested = fixture("prim0007.tre");
  ASSERT_TRUE(report_untested(untested));
  const Phylogram u = draw_phylogram(untested, midpoint_root(untested), 95.0);
  bool note = false;
  for (int y = 0; y < u.height; ++y) {
    const std::string row = page_row(u, y);
    note = note || row == " No standard errors in this report (not tested): no whiskers.";
    EXPECT_EQ(row.find("═"), std::string::npos) << "row " << y;
    EXPECT_EQ(row.find("·"), std::string::npos) << "row " << y;
    EXPECT_EQ(row.find("99.96"), std::string::npos) << "row " << y;
  }
  EXPECT_TRUE(note);
}

// A ladder of 30 OTUs: a page taller than the screen, every name once, on
// the OTU rows 0, 2, ..., 58.
TEST(Phylogram, LargeTreeMakesATallPage) {
  const int n = 30;
  std::string text = std::to_string(n) + " OTUs \n";
  for (int i = 1; i <= n; ++i) text += std::to_string(i) + " Taxon" + std::to_string(i) + "\n";
  auto line = [](int a, int b) {
    return std::to_string(a) + " and " + std::to_string(b) + "  0.100000 \xF1 0.010000    99.96%\n";
  };
  for (int i = 1; i <= n; ++i) text += line(i, i <= 2 ? n + 1 : i < n ? n + i - 1 : 2 * n - 2);
  for (int k = 1; k <= n - 3; ++k) text += line(n + k, n + k + 1);
  const Report r = parse_report(text);
  ASSERT_EQ(r.error, 0);
  const Phylogram pg = draw_phylogram(r, midpoint_root(r), 95.0);
  EXPECT_GT(pg.height, 59);
  int names = 0;
  for (int y = 0; y < 59; ++y) {
    const std::string row = page_row(pg, y);
    if (row.find("Taxon") != std::string::npos) {
      ++names;
      EXPECT_EQ(y % 2, 0) << row;
    }
  }
  EXPECT_EQ(names, n);
}

TEST(Phylogram, ScaleBarIsOneTwoOrFive) {
  EXPECT_DOUBLE_EQ(scale_bar_length(0.48), 0.1);
  EXPECT_DOUBLE_EQ(scale_bar_length(0.81), 0.2);
  EXPECT_DOUBLE_EQ(scale_bar_length(30.0), 10.0);
  EXPECT_DOUBLE_EQ(scale_bar_length(1.6), 0.5);
  EXPECT_DOUBLE_EQ(scale_bar_length(0.0), 0.0);
}

}  // namespace
}  // namespace praxol

namespace praxol {
namespace {

// Every prefix of a good report, and copies with single bytes changed,
// are either refused or read, drawn and exported without a fault (the
// sanitizer builds make any overrun fatal).
TEST(Phylogram, DamagedReportsNeverBreakTheDrawing) {
  const std::string good = read_file(kSet + "/PRIM0002.tre");
  ASSERT_FALSE(good.empty());
  int read = 0, refused = 0;
  auto use = [&](const std::string& text) {
    const Report r = parse_report(text);
    if (r.error) {
      ++refused;
      return;
    }
    ++read;
    const Phylogram pg = draw_phylogram(r, midpoint_root(r), 95.0);
    EXPECT_GE(pg.width, 80);
    EXPECT_EQ(pg.cells.size(), static_cast<std::size_t>(pg.width) * pg.height);
    for (const Segment& s : pg.segments)
      EXPECT_LT(static_cast<std::size_t>(s.branch), r.branches.size());
    for (std::size_t k = 0; k < r.branches.size(); ++k)
      draw_phylogram(r, branch_root(r, static_cast<int>(k)), 50.0);
  };
  for (std::size_t n = 0; n <= good.size(); ++n) use(good.substr(0, n));
  const char repl[] = {'0', '9', ' ', '\n', '-', 'e', '\xF1', '7'};
  for (std::size_t i = 0; i < good.size(); ++i)
    for (char c : repl) {
      std::string t = good;
      t[i] = c;
      use(t);
    }
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
  // Lengths and errors far out of scale still give a page of bounded size.
  std::string huge = good;
  huge.replace(huge.find("0.020000"), 8, "9e300000");
  use(huge);
  huge.replace(huge.find("0.200000"), 8, "1e-300  ");
  use(huge);
}

}  // namespace
}  // namespace praxol
