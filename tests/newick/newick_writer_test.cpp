// The Newick twin of a report read back by the tests' own reader, and once
// by R's ape where R is installed.
#include "newick/newick_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/newick/newick_reader.h"
#include "tests/support/temp_folder.h"

namespace nwk {
namespace {

// Four OTUs as a report draws them: OTUs 1, 2 on node 5, node 5 and OTUs
// 3, 4 on the root 6. One branch of each kind of ending.
Tree four_otus() {
  Tree t;
  t.names = {"Homo sapiens", "O'Brien", "Pan_troglodytes", "Gorilla"};
  // Each entry is child, parent, length, standard error, confidence and kind of support. The entry
  // at index k belongs to child k + 1, so branches[4] is the interior branch that later tests
  // change. boot is not given, and no boot field is then written.
  t.branches = {
      {1, 5, 0.0123, 0.0045, 99.38, Support::Level}, {2, 5, 0.1, 0.0, 0.0, Support::Unknown},
      {3, 6, 0.25, 0.03, 97.5, Support::Roughly},    {4, 6, -0.001, 0.002, 38.3, Support::Level},
      {5, 6, 0.6, 0.1, 99.96, Support::Level},
  };
  t.saturated_pairs = 3;
  return t;
}

// The text is compared as a whole first, then parsed and checked piece by piece, so that the
// expected string itself is shown to be readable Newick. Confidence has two decimals in the
// comment, 97.5 becoming 97.50, and an Unknown support writes '?' for both values.
TEST(NewickTwin, ReadBackBySmallReader) {
  const std::string text = newick_text(four_otus());
  // Written by hand from the rules: root's children in branch order, the
  // interior node labelled with its branch's confidence.
  EXPECT_EQ(text,
            "(Pan_troglodytes:0.25[&se=0.03,conf=97.50],Gorilla:-0.001[&se=0.002,conf=38.30],"
            "('Homo sapiens':0.0123[&se=0.0045,conf=99.38],'O''Brien':0.1[&se=?,conf=?])"
            "99.96:0.6[&se=0.1,conf=99.96])[&saturated_pairs=3];\n");
  bool ok = false;
  const nwtest::Node root = nwtest::parse(text, ok);
  // The children are indexed below, so a text that did not parse has to end the test here.
  ASSERT_TRUE(ok) << text;
  // Unrooted: a trifurcation at the base.
  ASSERT_EQ(root.kids.size(), 3u);
  // fields() returns a map, and [] on a missing key gives an empty string, so an absent field
  // fails the comparison instead of stopping the test.
  EXPECT_EQ(nwtest::fields(root.comments)["saturated_pairs"], "3");
  EXPECT_EQ(root.kids[0].label, "Pan_troglodytes");
  EXPECT_DOUBLE_EQ(root.kids[0].length, 0.25);
  EXPECT_EQ(nwtest::fields(root.kids[0].comments)["conf"], "97.50");
  EXPECT_EQ(root.kids[1].label, "Gorilla");
  EXPECT_DOUBLE_EQ(root.kids[1].length, -0.001);
  // Node 5 comes last because its branch is the fifth, after those of OTUs 3 and 4.
  const nwtest::Node& inner = root.kids[2];
  EXPECT_EQ(inner.label, "99.96");
  EXPECT_DOUBLE_EQ(inner.length, 0.6);
  EXPECT_EQ(nwtest::fields(inner.comments)["se"], "0.1");
  ASSERT_EQ(inner.kids.size(), 2u);
  EXPECT_EQ(inner.kids[0].label, "Homo sapiens");
  EXPECT_DOUBLE_EQ(inner.kids[0].length, 0.0123);
  EXPECT_EQ(nwtest::fields(inner.kids[0].comments)["se"], "0.0045");
  EXPECT_EQ(nwtest::fields(inner.kids[0].comments)["conf"], "99.38");
  EXPECT_EQ(inner.kids[1].label, "O'Brien");
  EXPECT_EQ(nwtest::fields(inner.kids[1].comments)["conf"], "?");
}

TEST(NewickTwin, UntestedBranchesHaveNoLabelsOrComments) {
  Tree t = four_otus();
  // The errors and confidences keep their values. Support alone must be enough to keep them out of
  // the text, and with no saturated pairs the root's comment goes too.
  for (Branch& b : t.branches) b.support = Support::NotTested;
  t.saturated_pairs = 0;
  EXPECT_EQ(newick_text(t),
            "(Pan_troglodytes:0.25,Gorilla:-0.001,('Homo sapiens':0.0123,'O''Brien':0.1):0.6);\n");
}

TEST(NewickTwin, BootstrapSupportAsLabelAndInTheComment) {
  Tree t = four_otus();
  t.saturated_pairs = 0;
  // On the interior branch the bootstrap value takes the place of 99.96 as the node label, while
  // the confidence stays in the comment beside boot=87.
  t.branches[4].boot = 87;
  EXPECT_EQ(newick_text(t),
            "(Pan_troglodytes:0.25[&se=0.03,conf=97.50],Gorilla:-0.001[&se=0.002,conf=38.30],"
            "('Homo sapiens':0.0123[&se=0.0045,conf=99.38],'O''Brien':0.1[&se=?,conf=?])"
            "87:0.6[&se=0.1,conf=99.96,boot=87]);\n");
  // Without standard errors the support stands alone.
  t.branches[4].support = Support::NotTested;
  // A support of 0 is a result and is written as such. It differs from a boot that was never set,
  // which leaves neither label nor field.
  t.branches[4].boot = 0;
  const std::string text = newick_text(t);
  // The piece runs from the ')' that closes node 5 to the one that closes the root, so it also
  // shows that no se or conf comes before boot.
  EXPECT_NE(text.find(")0:0.6[&boot=0])"), std::string::npos) << text;
}

TEST(NewickTwin, NamesQuotedOnlyWhereNewickNeedsIt) {
  // The escape in "Cor\xE9ne" ends before the n, which is no hex digit, so the name holds the
  // single byte E9. An empty name is written as two quotes, since nothing at all would leave a
  // leaf without a name.
  const struct {
    const char* name;
    const char* written;
  } kNames[] = {
      {"Corvalis_nigrans", "Corvalis_nigrans"},
      {"C.nigrans-2", "C.nigrans-2"},
      {"Cor\xE9ne", "Cor\xE9ne"},  // the alignment's bytes, unquoted
      {"two words", "'two words'"},
      {"tab\there", "'tab\there'"},
      {"a(b)", "'a(b)'"},
      {"x[1]", "'x[1]'"},
      {"a:b", "'a:b'"},
      {"a;b", "'a;b'"},
      {"a,b", "'a,b'"},
      {"it's", "'it''s'"},
      {"", "''"},
  };
  for (const auto& c : kNames) EXPECT_EQ(newick_name(c.name), c.written) << c.name;
}

// Six decimals at most, with trailing zeros and a bare point dropped: 0.0000006 rounds up to
// 0.000001 and 1.0 becomes 1. A value that rounds to zero loses its sign, so -1e-7 gives 0 and not
// -0.
TEST(NewickTwin, NumbersAsTheReportPrintsThem) {
  const struct {
    double v;
    const char* text;
  } kNumbers[] = {{0.0123, "0.0123"},   {3.5, "3.5"},           {1.0, "1"},
                  {0.0, "0"},           {-1e-7, "0"},           {-0.25, "-0.25"},
                  {123456.0, "123456"}, {0.0000006, "0.000001"}};
  for (const auto& c : kNumbers) EXPECT_EQ(newick_number(c.v), c.text) << c.v;
}

TEST(NewickTwin, BranchesThatFormNoTreeGiveNothing) {
  // branch is an index from 0 into t.branches, while child and parent are node numbers from 1.
  // With four OTUs the nodes run from 1 to 6, which puts child 9 and parent 7 out of range.
  struct Case {
    const char* what;
    int branch, child, parent;
  };
  const Case kBad[] = {
      {"a node hung twice", 1, 1, 6},   {"child out of range", 0, 9, 5},
      {"parent out of range", 0, 1, 7}, {"its own parent", 4, 5, 5},
      {"a tip with children", 0, 1, 2}, {"root with four children", 0, 1, 6},
  };
  for (const Case& c : kBad) {
    // Each case spoils one branch of a new tree. Hanging node 1 on the root, for example, gives
    // the root four children and leaves node 5 with only one.
    Tree t = four_otus();
    t.branches[c.branch].child = c.child;
    t.branches[c.branch].parent = c.parent;
    EXPECT_EQ(newick_text(t), "") << c.what;
  }
  Tree short_one = four_otus();
  // Takes away the branch of node 5, so that OTUs 1 and 2 no longer connect to the root.
  short_one.branches.pop_back();
  EXPECT_EQ(newick_text(short_one), "");
}

// ape is the peer most users read trees with: names must come back as the
// alignment has them, confidence as node labels, lengths as written.
TEST(NewickTwin, ReadByApeWhereRIsInstalled) {
  // The command fails when either Rscript or the package is absent, and in both cases the test is
  // skipped, not failed.
  if (std::system("Rscript -e 'library(ape)' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "\n*** R with the package ape is not installed: the twin was not read by "
                    "read.tree (apt-get install r-cran-ape) ***";
  }
  Tree t = four_otus();
  t.names = {"Corvalis_nigrans", "Homo.sapiens", "Pan-2", "two words"};
  const vxtest::TempFolder tmp("newick-ape");
  // A reference into tmp, so tmp has to live as long as dir is used.
  const std::filesystem::path& dir = tmp.path;
  vxtest::write_file(dir / "twin.nwk", newick_text(t));
  // The shell gets the R code in single quotes, so the strings inside it use double ones. Errors
  // from R go to out.txt as well, which lets the check below print them.
  const std::string cmd = "cd '" + dir.string() +
                          "' && Rscript -e 'suppressMessages(library(ape)); "
                          "t <- read.tree(\"twin.nwk\"); "
                          "writeLines(t$tip.label); writeLines(t$node.label); "
                          "writeLines(format(t$edge.length, digits = 10)); "
                          "writeLines(as.character(is.rooted(t)))' > out.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << vxtest::read_file(dir / "out.txt");
  std::istringstream out(vxtest::read_file(dir / "out.txt"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(out, l);) lines.push_back(l);
  // Four tip labels, two node labels, five branch lengths and one line for is.rooted. The fixed
  // indices below rest on this order.
  ASSERT_EQ(lines.size(), 4u + 2u + 5u + 1u);
  EXPECT_EQ(lines[0], "Pan-2");
  // Accepts the name with or without its quotes: a bare name is compared with itself, and anything
  // else must be the quoted form.
  EXPECT_EQ(lines[1], "two words" == lines[1] ? lines[1] : "'two words'");  // ape keeps quotes
  EXPECT_EQ(lines[2], "Corvalis_nigrans");
  EXPECT_EQ(lines[3], "Homo.sapiens");
  EXPECT_EQ(lines[4], "");  // the base has no label
  EXPECT_EQ(lines[5], "99.96");
  double sum = 0.0;
  for (int k = 6; k < 11; ++k) sum += std::strtod(lines[k].c_str(), nullptr);
  EXPECT_NEAR(sum, 0.25 - 0.001 + 0.6 + 0.0123 + 0.1, 1e-12);
  // ape takes a tree with three branches at its base as unrooted.
  EXPECT_EQ(lines[11], "FALSE");
}

}  // namespace
}  // namespace nwk
