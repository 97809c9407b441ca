/*
 * Checks the catalogue of topologies kept on disk, one file per class, where the class of a tree
 * is its distance from a reference topology. A test calls start() to set the globals and the data
 * path, then reference() to write class 0, then tree() to put a candidate in fen::topo. d_t
 * measures that candidate against the reference, and is_this_a_new_tree also looks it up in its
 * class file and appends it if absent. The reading side goes through the shared handle TOP and
 * leaves its result in topo1.
 */
#include "analysis/search/topology_catalogue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/canonical_topology.h"
#include "tests/analysis/topology_test_trees.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using topotest::Tree;

using Folder = vxtest::TempFolder;

class TopologyCatalogue : public ::testing::Test {
 protected:
  Folder dir;
  fs::path data() const { return dir.path / "DATA.SET"; }
  fs::path cls(const char* e) const { return dir.path / (std::string("DATA.") + e); }

  // topo_ME is cleared here because d_t falls back on it when the class-0 file is missing; a tree
  // left by an earlier test would then give a distance where none is expected. Imechko is set anew
  // because store_topo leaves a class file's name in it.
  void start(int n) {
    fen::reset_analysis_state();
    fen::topo_ME.clear();
    fen::number_of_OTU = static_cast<int16_t>(n);
    fen::allocate();
    fen::Imechko = data().string();
  }
  void tree(const Tree& t) {
    topotest::set_branch(t, topotest::plain(t));
    fen::make_topo();
  }
  // The reset step's part: the adopted tree becomes the class-0 reference.
  void reference(const Tree& t) {
    // This overwrites fen::topo, so a candidate has to be built after the reference.
    tree(t);
    fen::store_topo(0);
  }
};

// ((0,2),1,3,(4,5)): shares {0,1,2} and {4,5} with the caterpillar.
Tree swapped_1_2() {
  return {6, {{0, 6}, {2, 6}, {1, 7}, {3, 8}, {4, 9}, {5, 9}, {6, 7}, {7, 8}, {8, 9}}};
}
// ((0,3),1,2,(4,5)): shares only {4,5}.
Tree swapped_1_3() {
  return {6, {{0, 6}, {3, 6}, {1, 7}, {2, 8}, {4, 9}, {5, 9}, {6, 7}, {7, 8}, {8, 9}}};
}
// ((0,2),(1,4),(3,5)): shares nothing.
Tree cherries() {
  return {6, {{0, 6}, {2, 6}, {1, 7}, {4, 7}, {3, 8}, {5, 8}, {6, 9}, {7, 9}, {8, 9}}};
}

TEST_F(TopologyCatalogue, LineOfTheFiveOtuExample) {
  start(5);
  fen::topo[0] = {0, 0, 1, 1, 1};
  fen::topo[1] = {0, 0, 0, 1, 1};
  fen::store_topo(0);
  EXPECT_EQ(fen::TOP, nullptr);
  EXPECT_EQ(fs::path(fen::Imechko).filename(), "DATA.000");  // the name is left in Imechko
  const std::string line =
      vxtest::read_file(std::string(VX_FIXTURES) + "/analysis/topology/example_n5.000");
  // An empty fixture would equal an empty class file, so that is ruled out first.
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(vxtest::read_file(cls("000")), line);
  fen::store_topo(0);
  EXPECT_EQ(vxtest::read_file(cls("000")), line + line);  // appended, never rewritten
}

TEST_F(TopologyCatalogue, ClassExtensionsHaveThreeDigits) {
  start(5);
  fen::topo[0] = {0, 0, 0, 1, 1};
  fen::topo[1] = {0, 0, 1, 1, 1};
  // The same topology goes into three classes: store_topo takes the class from its caller and does
  // not measure it.
  for (int c : {2, 12, 100}) fen::store_topo(c);
  EXPECT_TRUE(fs::exists(cls("002")));
  EXPECT_TRUE(fs::exists(cls("012")));
  EXPECT_TRUE(fs::exists(cls("100")));
  EXPECT_EQ(fen::ext, "100");
  ASSERT_NE(fen::open_file_for_d_t(12, "r"), nullptr);
  EXPECT_EQ(fen::read_topo(), 1);
  EXPECT_EQ(fen::topo1, fen::topo);
  EXPECT_EQ(fen::read_topo(), -1);
  // Unlike store_topo and d_t, a read leaves TOP open, so the caller closes it and sets it to
  // null.
  std::fclose(fen::TOP);
  fen::TOP = nullptr;
  EXPECT_EQ(fen::open_file_for_d_t(4, "r"), nullptr);  // no such class yet
  EXPECT_EQ(fen::read_topo(), -1);
}

TEST_F(TopologyCatalogue, DistanceOnKnownPairsOfTrees) {
  struct Case {
    Tree candidate;
    int distance;
  };
  // Both trees have three splits, so the distance is 2 * (3 - shared): sharing two gives 2, one
  // gives 4, none gives 6.
  const Case cases[] = {
      {topotest::caterpillar6(), 0}, {swapped_1_2(), 2}, {swapped_1_3(), 4}, {cherries(), 6}};
  start(6);
  reference(topotest::caterpillar6());
  for (const Case& c : cases) {
    tree(c.candidate);
    EXPECT_EQ(fen::d_t(), c.distance);
    EXPECT_EQ(fen::TOP, nullptr);
  }
  // The same tree under another labelling is at distance 0.
  topotest::Labelling l = topotest::plain(topotest::caterpillar6());
  // Rows 6, 7 and 8 of branch now hold interior edges 2, 0 and 1, some with their ends or low
  // codes exchanged.
  l.swap_ends = {1, 0, 1};
  l.swap_low = {0, 1, 1};
  l.order = {2, 0, 1};
  topotest::set_branch(topotest::caterpillar6(), l);
  fen::make_topo();
  EXPECT_EQ(fen::d_t(), 0);

  start(4);
  reference(topotest::four());
  tree({4, {{0, 4}, {2, 4}, {1, 5}, {3, 5}, {4, 5}}});
  EXPECT_EQ(fen::d_t(), 2);
}

TEST_F(TopologyCatalogue, NewTreesAreRecordedOnce) {
  start(6);
  reference(topotest::caterpillar6());
  const std::string reference_line = vxtest::read_file(cls("000"));

  tree(topotest::caterpillar6());  // the temporary ME tree itself
  EXPECT_EQ(fen::is_this_a_new_tree(), 0);
  EXPECT_EQ(fen::Dt, 0);
  EXPECT_EQ(vxtest::read_file(cls("000")), reference_line);

  tree(swapped_1_2());
  EXPECT_EQ(fen::is_this_a_new_tree(), 1);
  EXPECT_EQ(fen::Dt, 2);
  const std::string once = vxtest::read_file(cls("002"));
  EXPECT_FALSE(once.empty());
  EXPECT_EQ(fen::is_this_a_new_tree(), 0);  // found in its class file
  EXPECT_EQ(vxtest::read_file(cls("002")), once);
  EXPECT_EQ(fen::TOP, nullptr);

  // Once a neighbourhood is searched completely its file is not consulted.
  fen::Dt_4_Done = 1;
  tree(swapped_1_3());
  EXPECT_EQ(fen::is_this_a_new_tree(), 0);
  EXPECT_EQ(fen::Dt, 4);
  EXPECT_FALSE(fs::exists(cls("004")));
  fen::Dt_4_Done = 0;
  EXPECT_EQ(fen::is_this_a_new_tree(), 1);
  EXPECT_TRUE(fs::exists(cls("004")));

  fen::Dt_2_Done = 1;
  // With its record deleted the tree would count as new again, so the answer 0 below can come only
  // from Dt_2_Done.
  fs::remove(cls("002"));
  tree(swapped_1_2());
  EXPECT_EQ(fen::is_this_a_new_tree(), 0);
  EXPECT_FALSE(fs::exists(cls("002")));

  tree(cherries());
  EXPECT_EQ(fen::is_this_a_new_tree(), 1);
  EXPECT_EQ(fen::Dt, 6);
  EXPECT_TRUE(fs::exists(cls("006")));
}

TEST_F(TopologyCatalogue, MissingReferenceFileFallsBackToTheTreeInMemory) {
  start(6);
  reference(topotest::caterpillar6());
  fs::remove(cls("000"));
  tree(cherries());
  // topo1 now equals the candidate, so a comparison with it would give 0 instead of 6.
  fen::topo1 = fen::topo;  // a stale topo1 must not be what we compare with
  EXPECT_EQ(fen::d_t(), 6);
  tree(swapped_1_2());
  EXPECT_EQ(fen::d_t(), 2);

  // A class-0 file cut short counts as missing too.
  std::ofstream(cls("000"), std::ios::binary) << "0 0 0 1 1 1   0 0";
  // The cut line has 8 of the 18 cells that three rows of six need.
  EXPECT_EQ(fen::d_t(), 2);

  // With no reference anywhere there is no distance, and nothing is recorded.
  fs::remove(cls("000"));
  fen::topo_ME.clear();
  EXPECT_EQ(fen::d_t(), -1);
  // The answer 0 therefore means "not recorded now", which covers an unknown distance as well as a
  // tree already seen.
  EXPECT_EQ(fen::is_this_a_new_tree(), 0);
  EXPECT_FALSE(fs::exists(cls("002")));
}

TEST_F(TopologyCatalogue, LineCutShortYieldsNoTopology) {
  start(5);
  reference(topotest::five());
  const std::string good = vxtest::read_file(cls("000"));
  // The second line has eight of the ten cells needed for two rows of five.
  std::ofstream(cls("002"), std::ios::binary) << good << "0 0 1 1 1   0 0 0";
  ASSERT_NE(fen::open_file_for_d_t(2, "r"), nullptr);
  EXPECT_EQ(fen::read_topo(), 1);
  const fen::ChMatrix first = fen::topo1;
  EXPECT_EQ(fen::read_topo(), -1);
  EXPECT_EQ(fen::topo1, first);  // the cut line left nothing of itself
  std::fclose(fen::TOP);
  fen::TOP = nullptr;
}

}  // namespace
