// Bootstrap support: the distances of a resample against the full fill, the
// split counts against ape's boot.phylo on the same columns, a simulated
// alignment of known tree, and the counts on 1, 3 and every thread.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/search/bootstrap_support.h"
#include "analysis/trees/fast_neighbor_joining.h"
#include "platform/platform.h"
#include "platform/thread_pool.h"
#include "tests/analysis/variance_test_data.h"

namespace {

// The settings are globals that outlive a test, so all three are written on each call. Call it
// after vartest::load and before any distances are taken, as every test here does.
void use_correction(int16_t type) {
  fen::DistanceType = type;
  fen::Const = type == 2 ? 1.0f : 0.75f;
  fen::Gamma = 0.5f;
}

// The comparison is exact, not near: with weight 1 on each stored site the weighted path must give
// the same floats as the direct fill. The gap, N and ? put sites with missing data into some
// pairs, so their handling is compared too.
TEST(SupportDistances, EverySiteOnceGivesTheFullFillBitForBit) {
  std::vector<std::string> otus = vartest::evolved(9, 350, 5, 0.15);
  otus[2][7] = '-';
  otus[4][30] = 'N';
  otus[4][31] = '?';
  for (int16_t type : {1, 3, 4, 6, 7, 8, 9}) {
    vartest::load(otus);
    use_correction(type);
    fen::fill_distances();
    const fen::SampleSites sites = fen::sample_sites();
    fen::FMatrix out = fen::square_matrix(9);
    // The weights cover the stored sites only, while the total is the full sequence length, so
    // columns that are not stored still count in the denominator.
    fen::weighted_distances(sites, std::vector<int32_t>(static_cast<size_t>(sites.sites), 1),
                            fen::seq_length, out);
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j < 9; ++j) EXPECT_EQ(out[i][j], fen::d[i][j]) << type << " " << i << j;
  }
}

TEST(SupportDistances, SiteDrawnTwiceCountsTwice) {
  // Four sites, OTUs 0 and 1 differ at site 0 only; site 0 drawn 3 times
  // of 4 gives p = 3/4 under the proportion.
  vartest::load({"ACGT", "TCGA", "ACCT", "GGGT"});
  use_correction(1);
  const fen::SampleSites sites = fen::sample_sites();
  std::vector<int32_t> w(static_cast<size_t>(sites.sites), 0);
  // OTUs 0 and 1 have A and T here, OTUs 0 and 2 both A. With every other weight 0 and a total of
  // 4, the pairs get 3/4 and 0/4.
  w[0] = 3;  // the first stored site is column 0
  fen::FMatrix out = fen::square_matrix(4);
  fen::weighted_distances(sites, w, 4, out);
  EXPECT_FLOAT_EQ(out[0][1], 0.75f);
  EXPECT_FLOAT_EQ(out[0][2], 0.0f);
}

// The arguments are seed, replication, stored sites and draws. Equal seed and replication must
// repeat the sample whatever was drawn before, which is what lets threads take replications in any
// order.
TEST(SupportSamples, DrawsPerReplicationOwnStreamAndTheirCount) {
  std::vector<int32_t> a, b, c;
  fen::ordinary_sample(562, 0, 40, 100, a);
  fen::ordinary_sample(562, 0, 40, 100, b);
  fen::ordinary_sample(562, 1, 40, 100, c);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  int32_t stored = 0;
  // The weights add up to less than the 100 draws, because a draw on a column that is not stored
  // leaves no weight. The standard deviation is about 4.9, so the bounds lie some four deviations
  // from 40.
  for (int32_t w : a) stored += w;
  // About 40 of the 100 draws fall on the 40 stored sites.
  EXPECT_GT(stored, 20);
  EXPECT_LT(stored, 60);
  EXPECT_NE(fen::replication_seed(562, 0), fen::replication_seed(563, 0));
}

// The columns boot.phylo drew, fed to this program's distances, NJ and
// split counting, give ape's counts of every split.
TEST(SupportPeer, SplitCountsOfTheSameColumnsAsApesBootPhylo) {
  const std::string dir = std::string(VX_FIXTURES) + "/analysis/support/";
  std::ifstream aln(dir + "ten_otus_alignment.txt");
  std::vector<std::string> otus;
  std::string name, sites;
  while (aln >> name >> sites) otus.push_back(sites);
  // A fixture that cannot be opened yields no OTUs and stops the test here, before anything is
  // loaded.
  ASSERT_EQ(otus.size(), 10u);
  vartest::load(otus);
  use_correction(3);
  // Column (from 1) to stored site, as load stores the variable ones.
  const int L = static_cast<int>(otus[0].size());
  // Indexed by column from 1, with -1 for a constant column. If only columns 2 and 3 of three
  // vary, entries 1 to 3 are -1, 0 and 1.
  std::vector<int> stored(static_cast<size_t>(L) + 1, -1);
  for (int col = 0, s = 0; col < L; ++col) {
    bool constant = true;
    for (const std::string& o : otus) constant = constant && o[col] == otus[0][col];
    if (!constant) stored[static_cast<size_t>(col) + 1] = s++;
  }
  const fen::SampleSites in = fen::sample_sites();
  fen::SplitCounts mine;
  std::map<std::string, int> ape, ape_true;
  std::ifstream fx(dir + "ten_otus_boot_phylo.txt");
  std::string line;
  while (std::getline(fx, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    // A line is one of three kinds: "true" with a split and its count, a ten-digit 0/1 split with
    // its count, or the columns of one resample.
    if (first == "true") {
      std::string split;
      int count = 0;
      words >> split >> count;
      ape_true[split] = count;
    } else if (first.size() == 10 && first.find_first_not_of("01") == std::string::npos) {
      words >> ape[first];
    } else {
      std::vector<int32_t> w(static_cast<size_t>(in.sites), 0);
      // The first column was already read as a word, so it enters through stoi. Skipping blanks
      // before testing for the end stops the loop before a read with no number left.
      for (int col = std::stoi(first);; words >> col) {
        if (stored[static_cast<size_t>(col)] >= 0) ++w[static_cast<size_t>(stored[col])];
        if (!(words >> std::ws) || words.eof()) break;
      }
      fen::FMatrix dd = fen::square_matrix(10);
      fen::weighted_distances(in, w, L, dd);
      // An unrooted tree of 10 OTUs has 2 * 10 - 3 = 17 branches, one row each.
      fen::ChMatrix tree = fen::ch_matrix(17, 10);
      std::vector<int16_t> work, cluster;
      ASSERT_EQ(fen::fast_NJ_tree(dd, tree, work, cluster), 1);
      fen::add_tree(mine, fen::splits_of(tree, 10));
    }
  }
  EXPECT_EQ(mine.trees, 100);
  // Copied only to match the value type of ape's map. Equality of the whole maps also rules out a
  // split that just one side found.
  std::map<std::string, int> counted(mine.count.begin(), mine.count.end());
  EXPECT_EQ(counted, ape);
  // Ten OTUs give 10 - 3 = 7 interior splits.
  ASSERT_EQ(ape_true.size(), 7u);
  for (const auto& [split, count] : ape_true) EXPECT_EQ(counted[split], count) << split;
}

// The tree of the simulation: ((((0,1),(2,3)),(4,5)),((6,7),(8,9))), every
// interior branch long but the one joining 8 and 9.
const std::vector<vartest::Edge> kTrueTree = {
    {10, 11, 0.10}, {10, 12, 0.10}, {11, 13, 0.10}, {11, 14, 0.10},   {13, 15, 0.10},
    {13, 16, 0.10}, {15, 0, 0.05},  {15, 1, 0.05},  {16, 2, 0.05},    {16, 3, 0.05},
    {14, 4, 0.05},  {14, 5, 0.05},  {12, 17, 0.10}, {12, 18, 0.0005}, {17, 6, 0.05},
    {17, 7, 0.05},  {18, 8, 0.05},  {18, 9, 0.05}};

class SupportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::init_script(""));
    vartest::load(vartest::evolved_on_tree(kTrueTree, 10, 1000, 3));
    use_correction(3);
  }
  // Zero threads stands for every thread. The thread count is put back to 0 at the end so that a
  // test's choice does not reach the next one.
  std::map<std::string, int32_t> counts(int threads, int32_t reps = 200) {
    plat::set_thread_count(threads);
    fen::SplitCounts c;
    EXPECT_EQ(fen::count_support(reps, 562, threads, c), 0);
    EXPECT_EQ(c.trees, reps);
    plat::set_thread_count(0);
    return c.count;
  }
};

TEST_F(SupportRun, LongSplitsOfTheTrueTreeNearAllShortOneLow) {
  const std::map<std::string, int32_t> c = counts(0);
  // A split no replication had is absent from the map and counts as 0. The divisor is the default
  // number of replications of counts() and must change with it.
  const auto share = [&](const char* split) {
    const auto it = c.find(split);
    return it == c.end() ? 0.0 : it->second / 200.0;
  };
  // A 1 marks the side without OTU 0. Both branches at root node 10 give the same split,
  // 0000001111, so the eight interior edges of kTrueTree make seven splits: these six and the
  // short one.
  for (const char* longer :
       {"0011111111", "0011000000", "0000111111", "0000110000", "0000001111", "0000001100"})
    EXPECT_GE(share(longer), 0.95) << longer;
  EXPECT_LE(share("0000000011"), 0.7);
}

TEST_F(SupportRun, SameCountsOnOneThreeAndEveryThread) {
  // The seed is fixed inside counts(), so the maps must be equal exactly, however the 60
  // replications are shared out.
  const auto one = counts(1, 60);
  EXPECT_EQ(counts(3, 60), one);
  EXPECT_EQ(counts(0, 60), one);
}

TEST_F(SupportRun, EscAnsweredYesStopsBetweenReplications) {
  // Replaces the empty script from SetUp. The run is called directly because counts() expects a
  // return of 0 and all replications, whereas a stopped run returns 2 with fewer trees.
  ASSERT_TRUE(plat::init_script("!3:Esc y"));
  fen::SplitCounts c;
  plat::set_thread_count(2);
  EXPECT_EQ(fen::count_support(100, 562, 2, c), 2);
  plat::set_thread_count(0);
  EXPECT_LT(c.trees, 100);
}

}  // namespace
