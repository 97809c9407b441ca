// Splits of a tree, the extended majority-rule consensus of hand-made tree
// sets, and the Newick text of a set of splits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/trees/newick_text.h"
#include "analysis/trees/tree_splits.h"

namespace {

using fen::SplitCounts;

SplitCounts counted(const std::vector<std::pair<std::vector<std::string>, int>>& trees) {
  SplitCounts c;
  for (const auto& [splits, times] : trees)
    for (int k = 0; k < times; ++k) fen::add_tree(c, splits);
  return c;
}

std::vector<std::string> taken(const SplitCounts& c, int n) {
  std::vector<std::string> out;
  for (const auto& s : fen::extended_majority(c, n)) out.push_back(s.first);
  return out;
}

TEST(Consensus, MajoritySplitsFirstThenCompatibleOnesByFrequency) {
  // Six OTUs, three interior branches. 00011 (in 3 of 4) and 00111 (in 3)
  // are majority splits; 01100 (2 of 4) conflicts with nothing taken, while
  // 01010 (1) conflicts with 01100.
  const SplitCounts c = counted({{{"000011", "000111", "011000"}, 2},
                                 {{"000011", "000111", "010100"}, 1},
                                 {{"001100", "011100", "011110"}, 1}});
  EXPECT_EQ(taken(c, 6), (std::vector<std::string>{"000011", "000111", "011000"}));
}

TEST(Consensus, TwoIncompatibleSplitsAtHalfTakeTheFirstInMembersOrder) {
  // 000011 and 000110 each in half the trees: only one can be taken, the
  // one first in members order, and the rest fills in around it.
  const SplitCounts c =
      counted({{{"000011", "000111", "001111"}, 2}, {{"000110", "000111", "001111"}, 2}});
  const std::vector<std::string> t = taken(c, 6);
  EXPECT_EQ(t, (std::vector<std::string>{"000111", "001111", "000011"}));
  // Run again on the same set: the same tree.
  EXPECT_EQ(taken(c, 6), t);
}

TEST(Consensus, AStarStaysUnresolvedWhenNothingFits) {
  EXPECT_TRUE(taken(SplitCounts{}, 5).empty());
  EXPECT_TRUE(fen::compatible("0011", "0111"));
  EXPECT_TRUE(fen::compatible("0011", "0100"));
  EXPECT_FALSE(fen::compatible("0011", "0110"));
}

TEST(Consensus, PercentLabelsRounded) {
  EXPECT_EQ(fen::percent_label(1, 3), "33");
  EXPECT_EQ(fen::percent_label(2, 3), "67");
  EXPECT_EQ(fen::percent_label(1000, 1000), "100");
  EXPECT_EQ(fen::percent_label(0, 0), "0");
}

TEST(NewickText, NestedCladesWithLabelsCommentsAndLengths) {
  const std::vector<std::string> names = {"a", "b c", "d", "e", "it's"};
  std::vector<fen::NewickClade> clades(2);
  clades[0].members = "00011";
  clades[0].label = "90";
  clades[0].comment = "boot=90";
  clades[0].length = 0.0123;
  clades[0].has_length = true;
  clades[1].members = "00111";
  clades[1].label = "55";
  std::vector<fen::NewickLeaf> leaves(5);
  leaves[0].length = 0.5;
  leaves[0].has_length = true;
  EXPECT_EQ(fen::newick_of_clades(names, clades, leaves),
            "(a:0.5,'b c',(d,(e,'it''s')90[&boot=90]:0.0123)55);\n");
  EXPECT_EQ(fen::newick_of_clades(names, {}, {}), "(a,'b c',d,e,'it''s');\n");
}

TEST(TreeSplits, InteriorRowsAsTheSideWithoutOtuZero) {
  // ((0,1),(2,3)) with a fifth OTU: 0 1 | 2 3 4 on row 5, 0 1 2 | 3 4 on row 6.
  fen::ChMatrix tree(7, std::vector<int8_t>(5, 3));
  tree[5] = {1, 2, 3, 3, 4};
  tree[6] = {3, 3, 4, 1, 2};
  EXPECT_EQ(fen::splits_of(tree, 5), (std::vector<std::string>{"00111", "00011"}));
}

}  // namespace
