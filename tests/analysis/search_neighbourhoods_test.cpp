/*
 * Checks the two neighbourhood passes, look_for_dt_2 and look_for_dt_4, for completeness, for
 * repeats and for the state they leave behind. The fixture puts a tree in branch together with its
 * own path distances, so no candidate is better and a pass runs to its end, recording its
 * candidates in data.002 or data.004. These files are read back as split sets and compared with
 * known counts or with an enumeration of all trees. Other tests apply the code tables directly,
 * start from a worse tree so that a pass stops early, or interrupt a pass by scripted keys.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/search/neighbourhoods.h"
#include "analysis/trees/least_squares.h"
#include "platform/platform.h"
#include "tests/analysis/search_support.h"

namespace {

using namespace searchtest;

// The topologies recorded in a catalogue file, as split sets.
std::vector<SplitSet> catalogue(const Folder& dir, const std::string& name, int n) {
  std::vector<SplitSet> out;
  std::string text = vxtest::read_file(dir.file(name));
  std::string digits;
  for (char c : text) {
    // Characters other than 0 and 1 are skipped, the CR among them, and a line without either
    // digit yields no tree.
    if (c == '0' || c == '1') digits += c;
    if (c == '\n') {
      if (digits.empty()) continue;
      // One line holds a whole topology, n digits for each of the n - 3 interior branches: 18
      // digits for six OTUs, where digits 6 to 11 are the second split.
      EXPECT_EQ(static_cast<int>(digits.size()), (n - 3) * n);
      SplitSet s;
      for (int r = 0; r + 1 <= n - 3; ++r) {
        Split sp(n, 0);
        for (int i = 0; i < n; ++i) sp[i] = digits[static_cast<size_t>(r * n + i)] == '1';
        // The split goes in as written, without normalised(), so it equals one from splits_now
        // only if the file puts the 1s on the same side.
        s.insert(sp);
      }
      out.push_back(s);
      digits.clear();
    }
  }
  return out;
}

class SearchNeighbourhoods : public ::testing::Test {
 protected:
  Folder dir;
  // A tree as the temporary ME tree on its own path distances, so that no
  // neighbour is better; every candidate is recorded in its class file.
  void start_on(int n, const Edges& e, unsigned flip = 0) {
    ASSERT_TRUE(plat::init_script(""));
    start(n, dir);
    std::mt19937 rng(7);
    put_d(noisy_distances(n, e, rng, 0.0));
    put_tree(n, e, flip);
    ASSERT_EQ(inconsistency(), "");
    // Has to follow put_d: the vector is derived from the distances, and the passes would
    // otherwise judge candidates by old values.
    fen::recompute_y_vector();
    fen::OnlyMatrix = 1;
    // Makes the passes write their candidates to the catalogue files; without it the tests would
    // have nothing to read back.
    fen::Save_2_4 = 1;
    fen::JobType = 0;
  }
};

// Edges join node numbers: 0 to n - 1 are the OTUs, n to 2n - 3 the interior nodes. Here 4 and 5
// are interior and their edge separates {0 1} from {2 3}.
const Edges kFour = {{0, 4}, {1, 4}, {2, 5}, {3, 5}, {4, 5}};
const Edges kFive = {{0, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 7}, {5, 6}, {6, 7}};
// ((0,1),2,3,(4,5)): three interior branches in a row, two cherries.
const Edges kCaterpillar = {{0, 6}, {1, 6}, {2, 7}, {3, 8}, {4, 9}, {5, 9}, {6, 7}, {7, 8}, {8, 9}};

// Four OTUs have three trees in all, so the two interchanges on the single interior branch give
// both of the others. Distance 4 needs two interior branches to change, hence a total of 0 and no
// catalogue file.
TEST_F(SearchNeighbourhoods, FourOTUsTwoTreesAtDistanceTwoNoneAtFour) {
  for (unsigned flip : {0u, 0x5Au, 0xFFu}) {
    start_on(4, kFour, flip);
    const SplitSet before = splits_now();
    EXPECT_EQ(fen::look_for_dt_2(), 0);
    EXPECT_EQ(fen::Dt_2_Done, 1);
    auto made = catalogue(dir, "data.002", 4);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NE(made[0], made[1]);
    for (const auto& t : made) EXPECT_EQ(distance(t, before), 2);
    EXPECT_EQ(splits_now(), before);
    EXPECT_EQ(inconsistency(), "");

    EXPECT_EQ(fen::look_for_dt_4(), 0);
    EXPECT_EQ(fen::Total, 0);
    EXPECT_EQ(fen::Total_done, 0);
    EXPECT_EQ(fen::Dt_4_Done, 1);
    EXPECT_FALSE(fs::exists(dir.file("data.004")));
    // The next round works in the same folder, and its count must not include the trees of this
    // one.
    fs::remove(dir.file("data.002"));
  }
}

// Of the 15 trees on five OTUs one is the start and four lie at distance 2, two for each interior
// branch. The remaining ten are all at distance 4, one for each of the tables C1 to C10.
TEST_F(SearchNeighbourhoods, FiveOTUsTheTenTreesOfTheTables) {
  for (unsigned flip : {0u, 0x33u, 0xC6u}) {
    start_on(5, kFive, flip);
    const SplitSet before = splits_now();
    EXPECT_EQ(fen::look_for_dt_4(), 0);
    EXPECT_EQ(fen::Total, 10);
    EXPECT_EQ(fen::Total_done, 10);
    auto made = catalogue(dir, "data.004", 5);
    ASSERT_EQ(made.size(), 10u);
    std::set<SplitSet> distinct(made.begin(), made.end());
    EXPECT_EQ(distinct.size(), 10u);
    for (const auto& t : made) EXPECT_EQ(distance(t, before), 4);
    EXPECT_EQ(splits_now(), before);
    EXPECT_EQ(inconsistency(), "");
    fs::remove(dir.file("data.004"));
  }
}

// change_two builds both rows from `five` and the current table, so the cases need no reset in
// between although each overwrites the rows of the one before.
TEST_F(SearchNeighbourhoods, TablesGiveTheirPairsOfSplits) {
  start_on(5, kFive);
  // Rows 5 and 6 are the branches {0 1} and {3 4}; groups are OTUs 0..4.
  fen::five = {1, 2, 3, 4, 5};
  struct Case {
    const int8_t* table;
    std::vector<int> a, b;  // the two clusters of two groups
  };
  // C0 gives the starting tree back. The others pair the groups so that neither {0 1} nor {3 4}
  // survives: C1 joins 0 with 2 and 1 with 4 and leaves 3 alone in the middle.
  const Case cases[] = {
      {fen::C0, {0, 1}, {3, 4}}, {fen::C1, {0, 2}, {1, 4}}, {fen::C2, {0, 2}, {1, 3}},
      {fen::C3, {0, 3}, {2, 4}}, {fen::C4, {0, 3}, {1, 4}}, {fen::C5, {0, 3}, {1, 2}},
      {fen::C6, {0, 4}, {1, 3}}, {fen::C7, {0, 4}, {1, 2}}, {fen::C8, {0, 4}, {2, 3}},
      {fen::C9, {1, 3}, {2, 4}}, {fen::C10, {1, 4}, {2, 3}}};
  for (const Case& c : cases) {
    fen::cases = c.table;
    EXPECT_EQ(fen::change_two(5, 6, 0), 0);
    SplitSet want;
    for (const auto& grp : {c.a, c.b}) {
      Split s(5, 0);
      for (int x : grp) s[static_cast<size_t>(x)] = 1;
      // splits_now names each split by one agreed side, so the expected cluster has to be brought
      // to the same form before the sets are compared.
      want.insert(normalised(s));
    }
    EXPECT_EQ(splits_now(), want) << "table with groups " << c.a[0] << c.a[1];
    EXPECT_EQ(inconsistency(), "");
  }
}

// The total is the sum over pairs of interior branches: the two adjacent pairs give 10 trees each
// and the two end branches, which do not meet, give 2 x 2 = 4, together 24.
TEST_F(SearchNeighbourhoods, CaterpillarOfSixMakesTwentyFourTrees) {
  start_on(6, kCaterpillar);
  const SplitSet before = splits_now();
  fen::find_total();
  EXPECT_EQ(fen::Total, 24);
  EXPECT_EQ(fen::look_for_dt_4(), 0);
  EXPECT_EQ(fen::Total_done, 24);
  auto made = catalogue(dir, "data.004", 6);
  std::set<SplitSet> distinct(made.begin(), made.end());
  EXPECT_EQ(made.size(), 24u);
  EXPECT_EQ(distinct.size(), 24u);
  for (const auto& t : made) EXPECT_EQ(distance(t, before), 4);
  EXPECT_EQ(splits_now(), before);
  EXPECT_EQ(inconsistency(), "");
}

// The lines of the passes: light red on light grey, row 17.
TEST_F(SearchNeighbourhoods, ProgressLinesInTheirPlaces) {
  auto expect_at = [](int col, int row, const std::string& text) {
    for (size_t k = 0; k < text.size(); ++k) {
      // Columns and rows are given counted from 1, while plat::cell counts from 0.
      const plat::Cell& c = plat::cell(col - 1 + static_cast<int>(k), row - 1);
      ASSERT_EQ(c.ch, static_cast<uint8_t>(text[k])) << text << " @" << k;
      ASSERT_EQ(c.attr, 0x7C) << text << " @" << k;
    }
  };
  start_on(6, kCaterpillar);
  // The confirmed Esc ends the pass at its first poll, so the line for branch 1 is still on the
  // screen when it is checked.
  ASSERT_TRUE(plat::init_script("!Esc y"));
  ASSERT_EQ(fen::look_for_dt_2(), 2);
  expect_at(12, 17, "  Rearranging interior branch 1 to obtain new tree   ");
  ASSERT_TRUE(plat::init_script("!Esc y"));
  ASSERT_EQ(fen::look_for_dt_4(), 2);
  expect_at(12, 17, " Studying trees with dt = 4.         ");
  // The interrupted pass had already set Total to 24; only the number done is made up here, to
  // give the line a known text.
  fen::Total_done = 3;
  fen::show_total();
  expect_at(43, 17, " Done: 3 out of 24     ");
}

// On 7 and 8 OTUs the two passes make exactly the trees at distance 2 and 4,
// each once, and leave the topology as it was.
TEST_F(SearchNeighbourhoods, PassesMakeExactlyTheNeighbourhoods) {
  std::mt19937 rng(11);
  for (int n : {7, 8}) {
    auto trees = all_trees(n);
    for (int round = 0; round < 3; ++round) {
      const Edges& start_tree =
          trees[std::uniform_int_distribution<size_t>(0, trees.size() - 1)(rng)];
      start_on(n, start_tree, static_cast<unsigned>(rng()));
      const SplitSet before = splits_now();
      ASSERT_EQ(fen::look_for_dt_2(), 0);
      ASSERT_EQ(fen::look_for_dt_4(), 0);
      EXPECT_EQ(fen::Total_done, fen::Total);
      EXPECT_EQ(splits_now(), before);
      EXPECT_EQ(inconsistency(), "");
      auto two = catalogue(dir, "data.002", n), four = catalogue(dir, "data.004", n);
      std::set<SplitSet> want2, want4;
      for (const Edges& t : trees) {
        SplitSet s = splits_of(n, t);
        int dd = distance(s, before);
        if (dd == 2) want2.insert(s);
        if (dd == 4) want4.insert(s);
      }
      // The sizes are compared on the lists as well as on the sets: a tree made twice would
      // disappear in the set but still lengthen the list.
      EXPECT_EQ(two.size(), want2.size());
      EXPECT_EQ(std::set<SplitSet>(two.begin(), two.end()), want2);
      EXPECT_EQ(four.size(), want4.size());
      EXPECT_EQ(std::set<SplitSet>(four.begin(), four.end()), want4);
      EXPECT_EQ(static_cast<size_t>(fen::Total), want4.size());
      fs::remove(dir.file("data.002"));
      fs::remove(dir.file("data.004"));
    }
  }
}

TEST_F(SearchNeighbourhoods, BetterTreeIsLeftInBranch) {
  // Distances of the caterpillar, search started from a tree two
  // interchanges away on the two end branches (a non-adjacent pair).
  std::mt19937 rng(3);
  start_on(6, kCaterpillar);
  // These exact distances are kept because the second start_on replaces d with those of far2;
  // put_d then brings them back.
  auto dist = noisy_distances(6, kCaterpillar, rng, 0.0);
  const SplitSet truth = splits_now();
  // The caterpillar with both end branches interchanged (1 with 2, 3 with 4).
  const Edges far2 = {{0, 6}, {2, 6}, {1, 7}, {4, 8}, {3, 9}, {5, 9}, {6, 7}, {7, 8}, {8, 9}};
  start_on(6, far2);
  put_d(dist);
  // start_on computed the vector for the distances of far2, so it has to be computed again after
  // the exchange.
  fen::recompute_y_vector();
  const SplitSet start_splits = splits_now();
  ASSERT_EQ(distance(start_splits, truth), 4);
  EXPECT_EQ(fen::look_for_dt_4(), 1);
  EXPECT_EQ(inconsistency(), "");
  // A pass stops at the first better candidate, which need not be the caterpillar itself. The test
  // therefore asks for distance 4 and a smaller S, not for the true tree.
  EXPECT_EQ(distance(splits_now(), start_splits), 4);
  EXPECT_EQ(fen::Dt_4_Done, 0);
  double s_new = S_of_branch();
  // Puts the start tree back so that both lengths are taken on the same distances.
  put_tree(6, far2);
  EXPECT_LT(s_new, S_of_branch());
}

TEST_F(SearchNeighbourhoods, EscapeInterruptsOnlyWhenConfirmed) {
  start_on(6, kCaterpillar);
  const SplitSet before = splits_now();
  // Escape seen at the third poll, then yes: two trees were made by then.
  ASSERT_TRUE(plat::init_script("!3:Esc y"));
  EXPECT_EQ(fen::look_for_dt_2(), 2);
  EXPECT_EQ(fen::Dt_2_Done, 0);
  EXPECT_EQ(splits_now(), before);
  EXPECT_EQ(inconsistency(), "");
  EXPECT_EQ(catalogue(dir, "data.002", 6).size(), 2u);
  fs::remove(dir.file("data.002"));

  // Escape answered no, and another key: both swallowed, the pass completes.
  ASSERT_TRUE(plat::init_script("!2:Esc n !x"));
  EXPECT_EQ(fen::look_for_dt_2(), 0);
  EXPECT_EQ(fen::Dt_2_Done, 1);
  // Two interchanges on each of three interior branches make six trees, so the refused Esc has
  // cost none of them.
  EXPECT_EQ(catalogue(dir, "data.002", 6).size(), 6u);
  EXPECT_FALSE(plat::key_waiting());

  ASSERT_TRUE(plat::init_script("!Esc y"));
  EXPECT_EQ(fen::look_for_dt_4(), 2);
  EXPECT_EQ(fen::Dt_4_Done, 0);
  // An interrupted pass must restore branch, as the tree there is still the reference.
  EXPECT_EQ(splits_now(), before);
}

}  // namespace
