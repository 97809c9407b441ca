// Bootstrap support read from a report's Newick twin, and what praxol
// makes of it: the phylogram's labels and weak branches, the table's
// column, the twin written again.
#include "praxol/twin_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "praxol/phylogram.h"
#include "praxol/report_set.h"
#include "praxol/rooted_tree.h"
#include "praxol/tree_export.h"
#include "praxol_test_util.h"

namespace praxol {
namespace {

using praxol_test::page_row;
using praxol_test::read_file;

const std::string kDir = std::string(VX_FIXTURES) + "/praxol/support";

// FIVE0000: (C, (A, D) branch 6, (B, E) branch 7), hung from node 8; the
// twin gives branch 6 (index 5) 91 % and branch 7 (index 6) 45 %.
Report five() {
  Report r = read_report(kDir + "/FIVE0000.tre");
  EXPECT_EQ(r.error, 0);
  return r;
}

std::vector<double> only(double six, double seven) {
  std::vector<double> s(7, -1.0);
  s[5] = six;
  s[6] = seven;
  return s;
}

TEST(TwinSupport, ReadFromTheTwinBesideTheReport) {
  const Report r = five();
  EXPECT_EQ(read_twin_support(r, kDir + "/FIVE0000.tre"), only(91, 45));
  // No twin, or one without boot=: no support.
  EXPECT_TRUE(read_twin_support(r, kDir + "/FIVE0001.tre").empty());
  EXPECT_TRUE(support_from_twin(r, "(C:0.2,(A,D)91:0.15[&se=0.1,conf=86.64],(B,E)45);").empty());
  EXPECT_EQ(least_support(only(91, 45)), 45);
  EXPECT_TRUE(weak_support(only(91, 45), 6));
  EXPECT_FALSE(weak_support(only(91, 45), 5));
  EXPECT_FALSE(weak_support(only(91, 45), 0));
}

// Twins as other writers (or hands) make them, and broken ones: a broken
// twin, or one of another tree, gives no support at all; a boot= that is
// no percentage counts as none for its branch.
TEST(TwinSupport, FormsAndFaults) {
  const Report r = five();
  struct Case {
    const char* twin;
    std::vector<double> want;
  } cases[] = {
      {"((B,E)[&boot=45],((A,D)[&boot=91],C));", only(91, 45)},  // rooted, reordered
      {"[&U] (C , ( 'A' [c] :0.1, D)[&boot=91.5]:2 , (B,E));\n", only(91.5, -1)},
      {"(C,(A,D)[&boot=91],(B,E)[&boot=45]); (C,(A,D),(B,E));", {}},  // a second tree
      {"(C,(A,D)[&se=1][&boot=91]:1,(B,E)[&bootstrap=12,boot=0]);", only(91, 0)},
      {"(C,(A,D)[&boot=abc],(B,E)[&boot=45]);", only(-1, 45)},
      {"(C,(A,D)[&boot=150],(B,E)[&boot=45]);", only(-1, 45)},
      {"(C,(A,D)[&boot=-3],(B,E)[&boot=45]);", only(-1, 45)},
      {"(C,(A,D)[&boot=],(B,E)[&boot=1e999]);", {}},
      {"(C,(A,D)[&bootstrap=91],(B,E));", {}},
      {"(C,(A,D)[&boot=91],(B,E)[&boot=45];", {}},    // a parenthesis open
      {"(C,(A,D)[&boot=91],(B,E)[&boot=45]));", {}},  // one too many closed
      {"(C,(A,D)[&boot=91,(B,E)[&boot=45]);", {}},    // a comment open
      {"(C,('A,D)[&boot=91],(B,E)[&boot=45]);", {}},  // a quote open
      {"(C,(A,X)[&boot=91],(B,E)[&boot=45]);", {}},   // another name
      {"(C,(A,A)[&boot=91],(B,E)[&boot=45]);", {}},   // a name twice
      {"(C,(A,D)[&boot=91],B);", {}},                 // a name missing
      {"(C,(A,B)[&boot=91],(D,E)[&boot=45]);", {}},   // another tree
      {"(C,A,D,(B,E)[&boot=45]);", {}},               // a branch missing
      {"", {}},
      {";", {}},
      {"A;", {}},
      {"\x01\xFF([&boot=5]", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(support_from_twin(r, c.twin), c.want) << c.twin;
}

// Names match as the report has them whole, or as the display cuts them.
TEST(TwinSupport, NamesWithBlanksAndLongNames) {
  std::string text = read_file(kDir + "/FIVE0000.tre");
  const std::string long_name = "Sarvena montana population " + std::string(20, 'x');
  text.replace(text.find("1 A\r\n"), 5, "1 " + long_name + "\r\n");
  const Report r = parse_report(text);
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(support_from_twin(r, "(C,('" + long_name + "',D)[&boot=91],(B,E));"), only(91, -1));
  EXPECT_EQ(support_from_twin(r, "(C,('" + r.names[0] + "',D)[&boot=91],(B,E));"), only(91, -1));
  EXPECT_TRUE(support_from_twin(r, "(C,(Sarvena_montana,D)[&boot=91],(B,E));").empty());
}

// A caterpillar of 3000 OTUs: deep nesting, every branch found.
TEST(TwinSupport, DeepTree) {
  const int n = 3000;
  std::string text = std::to_string(n) + " OTUs \n";
  for (int i = 1; i <= n; ++i) text += std::to_string(i) + " t" + std::to_string(i) + "\n";
  // Node n+k-1 holds OTUs 1..k: OTUs 1 and 2 hang from node n+1, OTU k
  // from node n+k-1, each node from the next; the root 2n-2 holds node
  // 2n-3 and the last two OTUs.
  std::vector<std::pair<int, int>> edges{
      {1, n + 1}, {2, n + 1}, {n - 1, 2 * n - 2}, {n, 2 * n - 2}};
  for (int k = 3; k <= n - 2; ++k) edges.push_back({k, n + k - 1});
  for (int v = n + 1; v <= 2 * n - 3; ++v) edges.push_back({v, v + 1});
  std::sort(edges.begin(), edges.end());
  for (const auto& [c, p] : edges)
    text += "  " + std::to_string(c) + " and " + std::to_string(p) + "  0.100000\n";
  const Report r = parse_report(text);
  ASSERT_EQ(r.error, 0);
  ASSERT_EQ(r.branches.size(), static_cast<std::size_t>(2 * n - 3));
  // The twin: ((((t1,t2)[&boot=1],t3)[&boot=2],t4)...,t_n-1,t_n).
  std::string twin(static_cast<std::size_t>(n - 2), '(');
  twin += "t1,t2)[&boot=1]";
  for (int k = 3; k <= n - 2; ++k)
    twin += ",t" + std::to_string(k) + ")[&boot=" + std::to_string(k % 100) + "]";
  twin += ",t" + std::to_string(n - 1) + ",t" + std::to_string(n) + ");";
  const std::vector<double> s = support_from_twin(r, twin);
  ASSERT_EQ(s.size(), r.branches.size());
  for (std::size_t i = 0; i < r.branches.size(); ++i) {
    const int c = r.branches[i].child, k = c - n + 1;
    EXPECT_EQ(s[i], c <= n ? -1.0 : k == 2 ? 1.0 : k % 100) << c;
  }
}

// Written again, the twin keeps its support byte for byte.
TEST(TwinSupport, NewickWrittenAgainKeepsTheSupport) {
  const Report r = five();
  const std::string twin = read_file(kDir + "/FIVE0000.nwk");
  EXPECT_EQ(newick_text(r, support_from_twin(r, twin)), twin);
  EXPECT_EQ(newick_text(r).find("boot="), std::string::npos);
}

// Branch 7 (row 4 of the page, conf 99.96, support 45) is weak by support
// only: dashed in the support's colour. At 95 % branch 6 (the root's, conf
// 86.64) is dotted; with 91 % support it keeps the confidence's colour.
TEST(TwinSupport, PhylogramMarksWeakSupportAndSwitchesLabels) {
  const Report r = five();
  const std::vector<double> s = only(91, 45);
  const RootPlace root = midpoint_root(r);
  ASSERT_EQ(root.branch, 5);
  const Phylogram plain = draw_phylogram(r, root, 95.0);
  const Phylogram pg = draw_phylogram(r, root, 95.0, s);
  bool dashed = false;
  for (const Segment& g : pg.segments) {
    for (int c = g.from; c <= g.to; ++c) {
      const plat::Cell& cell = pg.at(c, g.row);
      if (cell.ch == kWhisker || cell.ch == kWeakWhisker) continue;
      if (g.branch == 6) {
        EXPECT_EQ(cell.ch, kWeakSupportLine) << c;
        EXPECT_EQ(cell.attr, kWeakSupportAttr) << c;
        dashed = true;
      } else {
        // Every other line is as it was without support.
        EXPECT_EQ(cell.ch, plain.at(c, g.row).ch) << g.branch << " " << c;
        EXPECT_EQ(cell.attr, plain.at(c, g.row).attr) << g.branch << " " << c;
      }
    }
  }
  EXPECT_TRUE(dashed);
  // At 95 % the dashed branch's confidence is fine; at 99.99 it is weak by
  // both: dotted, in the support's colour.
  const Phylogram both = draw_phylogram(r, root, 99.99, s);
  for (const Segment& g : both.segments)
    if (g.branch == 6)
      for (int c = g.from; c <= g.to; ++c)
        if (both.at(c, g.row).ch != kWeakWhisker) {
          EXPECT_EQ(both.at(c, g.row).ch, kWeakLine);
          EXPECT_EQ(both.at(c, g.row).attr, kWeakSupportAttr);
        }

  // Labels: confidence by default, the support with the switch (none at
  // the tips, which no replication can miss).
  auto row_with = [](const Phylogram& p, const std::string& text) {
    for (int y = 0; y < p.notes_top; ++y)
      if (page_row(p, y).find(text) != std::string::npos) return y;
    return -1;
  };
  int node7 = -1;
  for (const Segment& g : pg.segments)
    if (g.branch == 6) node7 = g.row;
  ASSERT_GE(node7, 0);
  EXPECT_NE(page_row(pg, node7).find(" 99.96"), std::string::npos) << page_row(pg, node7);
  const Phylogram labels = draw_phylogram(r, root, 95.0, s, true);
  EXPECT_NE(page_row(labels, node7).find(" 45"), std::string::npos) << page_row(labels, node7);
  EXPECT_EQ(page_row(labels, node7).find("99.96"), std::string::npos);
  EXPECT_EQ(row_with(labels, "38.30"), -1);
  EXPECT_GE(row_with(pg, "E  38.30"), 0);

  // Notes: the root branch's support, the key to both measures.
  const std::vector<std::string> want = {
      " Root branch, branch 6: 0.150000 ± 0.100000, confidence 86.64, support 91%",
      " ══ standard error   ·· == confidence below 95%   -- == support below 70%",
      " numbers: confidence level %   B: bootstrap support"};
  EXPECT_EQ(pg.height - pg.notes_top, 4);
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(page_row(pg, pg.notes_top + 1 + static_cast<int>(i)), want[i]);
  EXPECT_EQ(page_row(labels, labels.height - 1),
            " numbers: bootstrap support %   B: confidence level");
  // Without support the notes are those of any report.
  EXPECT_EQ(page_row(plain, plain.height - 1),
            " ══ standard error   ·· == confidence below 95%   numbers: confidence level %");
}

TEST(TwinSupport, TableSaysWhichReportsCarrySupport) {
  ReportRow with{"FIVE0000.tre", "FIVE0000.tre", 0, five(), only(91, 45)};
  ReportRow without{"FIVE0001.tre", "FIVE0001.tre", 1, five(), {}};
  EXPECT_EQ(table_line(with).substr(0, 61),
            " 0000 temporary ME    5 K2P     0.910000   support min 45%" + std::string(3, ' '));
  EXPECT_EQ(table_line(without), table_line(ReportRow{"x", "x", 1, five(), {}}));
  EXPECT_EQ(table_line(without).find_last_not_of(' '), 39u);
  EXPECT_EQ(table_heading(false, true).substr(43, 18), "D \xF1 sD / support  ");
  EXPECT_EQ(table_heading(false, false), table_heading());
  EXPECT_EQ(table_heading(false, false).substr(43, 18), "D \xF1 sD" + std::string(12, ' '));

  const ReportSet set = load_report_set(kDir + "/FIVE0001.tre");
  ASSERT_EQ(set.rows.size(), 2u);
  EXPECT_TRUE(set_has_support(set));
  EXPECT_EQ(set.rows[0].support, only(91, 45));
  EXPECT_TRUE(set.rows[1].support.empty());
}

}  // namespace
}  // namespace praxol
