/*
 * Drives the tree search on small data sets in scratch folders and checks where it ends, which
 * files it leaves and how it takes keys. The tests share the global state of fen: the distances in
 * d, the current tree in branch, and the search's counters and flags. A test fills the distances,
 * places or builds a tree, then calls ripulitura, which adopts the tree in branch as the
 * reference, or search_for_ME, which runs the whole dialogue. Keys come from plat::init_script,
 * loaded before the call that asks or polls. Results are held against enumerated trees,
 * S_of_branch and the files in the folder.
 */
#include "analysis/search/search_control.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_dialogs.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/input/distance_matrix_file.h"
#include "analysis/search/neighbourhoods.h"
#include "analysis/trees/neighbor_joining.h"
#include "analysis/trees/topology_files.h"
#include "analysis/trees/tree_report.h"
#include "analysis/variance/branch_sd.h"
#include "analysis/variance/covariance.h"
#include "platform/platform.h"
#include "tests/analysis/search_support.h"
#include "tests/analysis/variance_test_data.h"

namespace {

using namespace searchtest;

// Saves the distances now in d, so it has to follow put_d. An ASSERT that fails here returns from
// this helper alone, and the calling test goes on.
void write_matrix(const Folder& dir) {
  std::FILE* f = std::fopen(dir.file("data.DIS").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fen::name_set = "search test";
  ASSERT_TRUE(fen::write_distance_to(f));
  std::fclose(f);
}

// The distance-matrix search: adopt, distance 2, distance 4, until neither
// finds a better tree.
void search_to_the_end() {
  // Adoption opens every round because both passes measure candidates against the adopted tree. A
  // pass that returns 1 has left the better tree in branch, so `continue` adopts that one and
  // begins again at distance 2. The distance 4 pass is therefore reached only when distance 2 gave
  // 0, and the loop ends only when both gave 0 for the same reference. A 2 would mean an
  // interruption by Esc.
  for (;;) {
    fen::ripulitura();
    int r = fen::look_for_dt_2();
    ASSERT_NE(r, 2);
    if (r == 1) continue;
    r = fen::look_for_dt_4();
    ASSERT_NE(r, 2);
    if (r == 1) continue;
    return;
  }
}

// Checks local optimality by brute force. Six labels have 105 unrooted binary trees and seven have
// 945, few enough to go through them all for every round.
TEST(SearchControl, EndsAtATreeNoNeighbourBeats) {
  std::mt19937 rng(2026);
  for (int n : {6, 7}) {
    const auto trees = all_trees(n);
    for (int round = 0; round < 4; ++round) {
      Folder dir;
      ASSERT_TRUE(plat::init_script(""));
      start(n, dir);
      fen::OnlyMatrix = 1;
      fen::VarType = 4;
      // Called twice per round: the tree behind the distances and the tree the search starts from
      // are drawn independently, so the search usually has some way to go.
      auto pick = [&] {
        return trees[std::uniform_int_distribution<size_t>(0, trees.size() - 1)(rng)];
      };
      put_d(noisy_distances(n, pick(), rng, 0.08));
      write_matrix(dir);
      put_tree(n, pick(), static_cast<unsigned>(rng()));
      search_to_the_end();
      ASSERT_EQ(inconsistency(), "");
      // The end tree and its length are kept before the loop below, which overwrites branch with
      // one tree after another.
      const SplitSet found = splits_now();
      const double s_found = S_of_branch();
      EXPECT_NEAR(s_found, fen::S_ME, 1e-4);
      int neighbours = 0;
      for (const Edges& t : trees) {
        put_tree(n, t);
        const int dd = distance(splits_now(), found);
        if (dd != 2 && dd != 4) continue;
        ++neighbours;
        // The neighbour may be equally long, and the margin of 1e-5 absorbs rounding, so ties do
        // not fail the test.
        EXPECT_GE(S_of_branch(), s_found - 1e-5) << "n " << n << " round " << round;
      }
      // Without this check the test would pass even if the distance filter let no tree through.
      EXPECT_GT(neighbours, 0);
    }
  }
}

// find_total has to give the size of the distance 4 neighbourhood without a pass being run. The
// expected number comes from comparing the splits of every tree with those of the NJ tree.
TEST(SearchControl, NJTreeCountsItsDistanceFourNeighbourhood) {
  std::mt19937 rng(5);
  for (int n : {7, 8}) {
    const auto trees = all_trees(n);
    for (int round = 0; round < 3; ++round) {
      Folder dir;
      start(n, dir);
      put_d(noisy_distances(
          n, trees[std::uniform_int_distribution<size_t>(0, trees.size() - 1)(rng)], rng, 0.1));
      // NJ_tree works between grab_NJ and free_NJ; the tree it builds stays in branch after the
      // release, which is where splits_now and find_total read it.
      fen::grab_NJ();
      fen::NJ_tree();
      fen::free_NJ();
      ASSERT_EQ(inconsistency(), "");
      const SplitSet nj = splits_now();
      size_t want = 0;
      for (const Edges& t : trees) want += distance(splits_of(n, t), nj) == 4 ? 1 : 0;
      fen::find_total();
      EXPECT_EQ(static_cast<size_t>(fen::Total), want);
    }
  }
}

// The names are tried in steps of two. Misses add up over the whole run: if finding 044 set the
// count back to zero, 046 would be the first miss again and 048 would be deleted too.
TEST(SearchControl, CatalogueDeletionStopsAtTheTwentiethMiss) {
  Folder dir;
  fen::reset_analysis_state();
  fen::Imechko = dir.file("Data.SET");
  // Misses at 6..42 are nineteen; 46 is the twentieth, so 48 survives.
  for (const char* ext : {"000", "004", "044", "048", "NJ"})
    dir.write(std::string("Data.") + ext, "x\r\n");
  dir.write("data.002", "x\r\n");  // another case of the name
  fen::kill_the_witnesses();
  for (const char* gone : {"Data.000", "data.002", "Data.004", "Data.044"})
    EXPECT_FALSE(fs::exists(dir.file(gone))) << gone;
  EXPECT_TRUE(fs::exists(dir.file("Data.048")));
  // The NJ tree shares the stem of the catalogues but has no number as its extension, so the
  // deletion must pass it by.
  EXPECT_TRUE(fs::exists(dir.file("Data.NJ")));
}

// postoi gives 1 only for Esc followed by a yes in either case of the letter. Any other key is
// read and dropped, as a key left waiting would be taken as the answer to some later question.
TEST(SearchControl, PollConsumesEveryKey) {
  struct Case {
    const char* script;
    int want;
  };
  const Case cases[] = {{"", 0},   {"!Esc y", 1}, {"!Esc n", 0},
                        {"!x", 0}, {"!Enter", 0}, {"!Esc Y", 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(plat::init_script(c.script));
    EXPECT_EQ(fen::postoi(), c.want) << c.script;
    EXPECT_FALSE(plat::key_waiting()) << c.script;
  }
  // A key not yet typed ahead is not waiting: no question, nothing read.
  ASSERT_TRUE(plat::init_script("!3:Esc y"));
  EXPECT_EQ(fen::postoi(), 0);
  EXPECT_EQ(fen::postoi(), 0);
  // The prefix 3 makes the Esc visible at the third poll, so the two calls before it find nothing
  // and this one reads both the Esc and its answer.
  EXPECT_EQ(fen::postoi(), 1);
}

// Adoption has to clear away what belonged to the previous reference: its catalogue, the marks
// that its neighbourhoods are done, and its counts.
TEST(SearchControl, AdoptionMakesTheReference) {
  Folder dir;
  ASSERT_TRUE(plat::init_script(""));
  std::mt19937 rng(9);
  const Edges tree = all_trees(5)[7];
  start(5, dir);
  fen::OnlyMatrix = 1;
  fen::VarType = 4;
  put_d(noisy_distances(5, tree, rng, 0.0));
  write_matrix(dir);
  put_tree(5, tree);
  dir.write("data.004", "stale\r\n");
  // Flags and counts start from values that adoption must change, so a reset that is left out
  // shows. The counts come back as 1, not 0, because the adopted tree is itself an examined and a
  // good tree.
  fen::Dt_2_Done = fen::Dt_4_Done = 1;
  fen::number_of_examined_trees = fen::number_of_good_trees = 9;
  fen::ripulitura();
  EXPECT_FALSE(fs::exists(dir.file("data.004")));
  EXPECT_TRUE(fs::exists(dir.file("data.000")));
  EXPECT_TRUE(fs::exists(dir.file("data.ME")));
  EXPECT_EQ(fen::Dt_2_Done, 0);
  EXPECT_EQ(fen::Dt_4_Done, 0);
  EXPECT_EQ(fen::number_of_examined_trees, 1);
  EXPECT_EQ(fen::number_of_good_trees, 1);
  EXPECT_EQ(fen::FirstTree, 0);
  EXPECT_EQ(fen::number_of_saved_trees, 1);
  EXPECT_NEAR(fen::S_ME, S_of_branch(), 1e-5);
}

// The reset step takes the distances as the file held them when it was
// read, not what the file holds by then.
TEST(SearchControl, AdoptionRefillsTheMatrixAsFirstRead) {
  std::mt19937 rng(12);
  const Edges tree = all_trees(6)[3];
  const auto first = noisy_distances(6, tree, rng, 0.01);
  const auto other = noisy_distances(6, tree, rng, 0.05);
  const std::string cut_short = "cut\r\n6, 100,\r\na\r\nb\r\n";
  // The file is replaced by an empty one, by one that breaks off after two names, and by a
  // complete matrix of other distances. The word "other" is a marker for the third case and is
  // never written as text.
  for (const std::string& replaced : {std::string(), cut_short, std::string("other")}) {
    Folder dir;
    ASSERT_TRUE(plat::init_script(""));
    start(6, dir);
    fen::OnlyMatrix = 1;
    fen::VarType = 4;
    put_d(first);
    write_matrix(dir);
    // Zeroed so that the values compared later can only have come from the file.
    for (auto& row : fen::d) std::fill(row.begin(), row.end(), 0.0f);
    fen::names.clear();
    ASSERT_EQ(fen::read_distance(), 1);
    // The reference is what the reading gave, not `first`: the comparison below is exact and must
    // not depend on digits lost in writing the file.
    const fen::FMatrix as_read = fen::d;
    if (replaced == "other") {
      put_d(other);
      write_matrix(dir);
    } else {
      dir.write("data.DIS", replaced);
    }
    // Spoils the matrix and one saturation mark, so that adoption passes only if it really fills
    // both again.
    for (auto& row : fen::d) std::fill(row.begin(), row.end(), 9.0f);
    fen::saturated[1][2] = 1;
    put_tree(6, tree);
    fen::ripulitura();
    EXPECT_EQ(fen::d, as_read) << "file now " << replaced;
    EXPECT_EQ(fen::saturated[1][2], 0);
  }
}

// Job 2 on six sequences, the questions answered by the script.
class SearchFlow : public ::testing::Test {
 protected:
  Folder dir;
  // fill_distances comes last because it works from the sequences and the distance settings made
  // above it. Strategy.cur = 2 is where the menu opens: one Down in a script leads to strategy 3,
  // one Up to strategy 1.
  void SetUp() override {
    vartest::load({"ACGTACGTACGTAACCGGTTACGTACGTAAGCTTAGCATACGTACGTT",
                   "ACGTACGAACGTAACCGGTTACGTTCGTAAGCTTAGCATACGTACGTT",
                   "ACGTGCGTACCTAACCGGCTACGTACGTAAGCTAAGCATACGAACGTT",
                   "ACTTACGTACGTAGCCGGTTACGCACGTAAGATTAGCATACGTACGTA",
                   "ACTTACGTATGTAGCCGGTTACGCACGAAAGATTAGCGTACGTACGTA",
                   "GCTTACGTACGTAGCCAGTTACGCACGTCAGATTAGCATTCGTACGTA"});
    fen::names.clear();
    for (int i = 0; i < 6; ++i) fen::names.push_back("otu" + std::to_string(i + 1));
    fen::Imechko = dir.file("six.SET");
    fen::DistanceType = 3;
    fen::Const = 0.75f;
    fen::JobType = 2;
    fen::VarType = 4;
    fen::SaveMatrix = 0;
    fen::seed = -562;
    fen::Strategy.cur = 2;
    fen::fill_distances();
  }
};

TEST_F(SearchFlow, NoStartTreeEndsAtOnce) {
  // The first answer accepts the default settings, the second declines to build a starting tree.
  ASSERT_TRUE(plat::init_script("y n"));
  // Neither value is a default, so the 0.1 and 1000 expected below show that accepting the
  // defaults overwrites earlier settings.
  fen::Scale = 2.0f;
  fen::number_of_replications = 5;
  fen::search_for_ME();
  EXPECT_EQ(fen::Search_Strategy, 2);
  EXPECT_EQ(fen::number_of_replications, 1000);
  EXPECT_EQ(fen::Scale, 0.1f);
  EXPECT_EQ(fen::number_of_saved_trees, 0);
  EXPECT_FALSE(fs::exists(dir.file("six.NJ")));
}

TEST_F(SearchFlow, BootstrapOnlyNeverSearchesTheNeighbourhoods) {
  // Not the default; strategy 3; default bootstrap parameters; rebuild the
  // NJ tree; after the batch, stop.
  ASSERT_TRUE(plat::init_script("n Down Enter y y n"));
  fen::search_for_ME();
  EXPECT_EQ(fen::Search_Strategy, 3);
  EXPECT_EQ(fen::Save_2_4, 1);
  EXPECT_EQ(fen::Dt_2_Done, 0);
  EXPECT_EQ(fen::Dt_4_Done, 0);
  EXPECT_EQ(fen::done_replications, 1000);
  EXPECT_TRUE(fs::exists(dir.file("six.NJ")));
  EXPECT_TRUE(fs::exists(dir.file("six.ME")));
  EXPECT_EQ(fen::seed, 1);
}

TEST_F(SearchFlow, StrategyOneAsksForBootstrapOnlyAfterTheNeighbourhoods) {
  // Strategy 1 from a saved ME tree: no bootstrap question until the
  // neighbourhoods are done; then yes, 500 replications at scale 1.00 via
  // the menus, and stop after that batch.
  fen::grab_NJ();
  fen::NJ_tree();
  fen::free_NJ();
  fen::fill_distances();
  ASSERT_EQ(fen::write_ME(), 1);
  // The two menus open at these entries. Enter alone takes entry 4, 500 replications; two Ups move
  // the scale from entry 13 to entry 11, which is 1.00.
  fen::RepNum.cur = 4;
  fen::BootsScale.cur = 13;
  ASSERT_TRUE(plat::init_script("n Up Enter y y n Enter Up Up Enter n"));
  fen::search_for_ME();
  EXPECT_EQ(fen::Search_Strategy, 1);
  EXPECT_EQ(fen::Dt_2_Done, 1);
  EXPECT_EQ(fen::Dt_4_Done, 1);
  EXPECT_EQ(fen::number_of_replications, 500);
  EXPECT_EQ(fen::Scale, 1.0f);
  EXPECT_EQ(fen::done_replications, 500);
  EXPECT_FALSE(fs::exists(dir.file("six.NJ")));  // started from the ME tree
  EXPECT_GE(fen::number_of_saved_trees, 1);
}

// Esc during the on-demand standard errors of a report: no report, and the
// tree is not adopted.
TEST_F(SearchFlow, InterruptedReportWritesNothing) {
  fen::grab_NJ();
  fen::NJ_tree();
  fen::free_NJ();
  fen::VarType = 3;
  ASSERT_TRUE(plat::init_script("!Esc y"));
  // The Esc is met while the standard errors are computed, before a report file exists, so the
  // count of saved trees stays at 0 and the folder holds no .tre file.
  EXPECT_EQ(fen::ripulitura(), 0);
  EXPECT_EQ(fen::report_interrupted(), 1);
  EXPECT_EQ(fen::number_of_saved_trees, 0);
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_NE(e.path().extension(), ".tre") << e.path();
  // Answered no, the report is written.
  ASSERT_TRUE(plat::init_script("!Esc n"));
  // The refused adoption left the tree in branch, so the same call can be repeated without
  // building it again.
  EXPECT_EQ(fen::ripulitura(), 1);
  EXPECT_EQ(fen::report_interrupted(), 0);
  EXPECT_EQ(fen::number_of_saved_trees, 1);
}

// Esc between the branches of a report summed from the covariance file: the
// earlier report stays as it was and no new one is begun. Small reports
// (below the threshold) never poll, so a scripted Esc stays for later.
TEST_F(SearchFlow, InterruptedReportFromTheFileLeavesTheEarlierOnes) {
  // The name is global and outlives the test, so it is put back at the end. Meanwhile the
  // covariances go to the scratch folder.
  const std::string saved_file = fen::covariance_file;
  fen::covariance_file = dir.file("fenlak.tmp");
  for (int16_t var_type : {1, 2}) {
    fen::VarType = var_type;
    // Both rounds count from zero: 1 after the first report, still 1 after the interrupted one, 2
    // after the last.
    fen::number_of_saved_trees = 0;
    fen::grab_NJ();
    fen::NJ_tree();
    fen::free_NJ();
    ASSERT_TRUE(plat::init_script(""));
    ASSERT_EQ(fen::save_covariance(), 1);
    ASSERT_EQ(fen::ripulitura(), 1);
    ASSERT_EQ(fen::number_of_saved_trees, 1);
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().extension() == ".tre") before.push_back(vxtest::read_file(e.path().string()));
    ASSERT_EQ(before.size(), 1u);

    // A threshold of 0 makes even this six-sequence report poll for keys. The call returns the old
    // threshold, which is restored straight after the adoption so that the last part runs under
    // the usual rule.
    const long long threshold = fen::poll_reports_from(0);
    ASSERT_TRUE(plat::init_script("!Esc y"));
    const int adopted = fen::ripulitura();
    fen::poll_reports_from(threshold);
    EXPECT_EQ(adopted, 0) << "VarType " << var_type;
    EXPECT_EQ(fen::report_interrupted(), 1);
    EXPECT_EQ(fen::number_of_saved_trees, 1);
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().extension() == ".tre") after.push_back(vxtest::read_file(e.path().string()));
    // Comparing the contents covers both demands at once: a changed report and an additional one
    // would each make the lists differ.
    EXPECT_EQ(after, before);

    ASSERT_TRUE(plat::init_script("!Esc y"));
    EXPECT_EQ(fen::ripulitura(), 1);
    EXPECT_EQ(fen::number_of_saved_trees, 2);
    EXPECT_TRUE(plat::key_waiting());
    // The next VarType expects exactly one report after its first adoption, so those of this round
    // have to go.
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().extension() == ".tre") fs::remove(e.path());
  }
  fen::covariance_file = saved_file;
}

TEST_F(SearchFlow, LastMETree) {
  // The box takes the key; without a box it would still be waiting.
  ASSERT_TRUE(plat::init_script("!Enter"));
  fen::last_ME();
  EXPECT_EQ(fen::number_of_saved_trees, 0);
  EXPECT_FALSE(plat::key_waiting());

  fen::grab_NJ();
  fen::NJ_tree();
  fen::free_NJ();
  ASSERT_EQ(fen::write_ME(), 1);
  // With the distances wiped, a length above zero is possible only if last_ME computes them again
  // from the sequences.
  for (auto& line : fen::d) std::fill(line.begin(), line.end(), 0.0f);
  ASSERT_TRUE(plat::init_script(""));
  fen::last_ME();
  EXPECT_EQ(fen::number_of_saved_trees, 1);
  EXPECT_EQ(fen::FirstTree, 0);
  EXPECT_NEAR(fen::S_ME, S_of_branch(), 1e-5);  // distances computed again
  EXPECT_GT(fen::S_ME, 0.0f);
}

}  // namespace
