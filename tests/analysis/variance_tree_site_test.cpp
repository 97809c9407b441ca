#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/progress.h"
#include "analysis/trees/least_squares.h"
#include "analysis/variance/branch_sd.h"
#include "analysis/variance/covariance.h"
#include "analysis/variance/pair_sites.h"
#include "analysis/variance/site_weights.h"
#include "analysis/variance/tree_site_variance.h"
#include "platform/platform.h"
#include "platform/thread_pool.h"
#include "tests/analysis/topology_test_trees.h"
#include "tests/analysis/variance_test_data.h"

namespace {

// A random unrooted binary tree (each leaf hung on a random edge) with a
// random labelling of its rows: which end is which and which subtree of an
// end comes first, rows in random order.
void random_branch(int n, std::mt19937& rng) {
  topotest::Tree t{n, {}};
  std::vector<std::pair<int, int>> edges = {{0, n}, {1, n}, {2, n}};
  for (int leaf = 3; leaf < n; ++leaf) {
    std::uniform_int_distribution<size_t> pick(0, edges.size() - 1);
    const size_t e = pick(rng);
    const int inner = n + leaf - 2;
    const auto [u, v] = edges[e];
    edges[e] = {u, inner};
    edges.push_back({inner, v});
    edges.push_back({leaf, inner});
  }
  for (auto e : edges)
    if (e.first < n || e.second < n) t.edges.push_back(e);
  for (auto e : edges)
    if (e.first >= n && e.second >= n) t.edges.push_back(e);
  topotest::Labelling l = topotest::plain(t);
  std::bernoulli_distribution coin(0.5);
  for (size_t k = 0; k < l.order.size(); ++k) {
    l.swap_low[k] = coin(rng);
    l.swap_high[k] = coin(rng);
    l.swap_ends[k] = coin(rng);
  }
  std::shuffle(l.order.begin(), l.order.end(), rng);
  topotest::set_branch(t, l);
}

// The covariance matrix of the pair distances, every entry from its quartet.
std::vector<double> direct_matrix(int n) {
  fen::PairSites sites(n);
  const int m = sites.pairs();
  std::vector<double> v(static_cast<size_t>(m) * m);
  for (int a = 0; a < m; ++a)
    for (int b = a; b < m; ++b) {
      bool finite = true;
      v[static_cast<size_t>(a) * m + b] = v[static_cast<size_t>(b) * m + a] =
          sites.cov(a, b, finite);
    }
  return v;
}

std::vector<float> branch_coefficients(int b) {
  const int n = fen::number_of_OTU;
  std::vector<float> c;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) c.push_back(fen::coeff(i, j, b));
  return c;
}

double quadratic_form(const std::vector<double>& v, const std::vector<float>& c) {
  const size_t m = c.size();
  double s = 0.0;
  for (size_t a = 0; a < m; ++a)
    for (size_t b = 0; b < m; ++b) s += static_cast<double>(c[a]) * c[b] * v[a * m + b];
  return s;
}

struct Correction {
  int16_t type;
  float b, a;
};
const Correction kCorrections[] = {{1, 0.75f, 1.0f}, {2, 1.0f, 1.0f},  {3, 0.75f, 1.0f},
                                   {4, 0.75f, 1.0f}, {5, 0.75f, 2.0f}, {6, 0.75f, 1.5f},
                                   {7, 0.75f, 1.5f}, {8, 0.75f, 1.0f}, {9, 0.75f, 1.5f}};

void use(const Correction& k) {
  fen::DistanceType = k.type;
  fen::Const = k.b;
  fen::Gamma = k.a;
}

class TreeSiteVariance : public ::testing::Test {
 protected:
  void TearDown() override { plat::set_thread_count(0); }
};

TEST_F(TreeSiteVariance, EveryBranchEqualsTheDirectFormForEveryCorrection) {
  for (int n : {3, 4, 5, 17, 40}) {
    const std::vector<std::string> otus = vartest::evolved(n, 300, 7u + n, 0.08);
    std::mt19937 rng(100u + n);
    for (const Correction& k : kCorrections) {
      vartest::load(otus);
      use(k);
      random_branch(n, rng);
      const std::vector<double> v = direct_matrix(n);
      fen::SiteWeights sw;
      ASSERT_TRUE(fen::make_site_weights(sw));
      std::vector<double> first;
      for (int threads : {1, 2, 0}) {
        plat::set_thread_count(threads);
        std::vector<double> var;
        std::vector<char> unknown;
        ASSERT_EQ(fen::tree_site_variances(sw, var, unknown), 1);
        ASSERT_EQ(var.size(), static_cast<size_t>(2 * n - 3));
        for (int b = 0; b < 2 * n - 3; ++b) {
          SCOPED_TRACE("n " + std::to_string(n) + " type " + std::to_string(k.type) + " branch " +
                       std::to_string(b) + " threads " + std::to_string(threads));
          EXPECT_EQ(unknown[b], 0);
          const double want = quadratic_form(v, branch_coefficients(b));
          ASSERT_GT(want, 0.0);
          EXPECT_NEAR(var[b], want, 1e-6 * want);
        }
        if (first.empty())
          first = var;
        else
          EXPECT_EQ(var, first) << "threads " << threads;
      }
    }
  }
}

// One combination at a time (a difference of two trees' S, say) from the
// same weights: the direct form too, whatever the threads.
TEST_F(TreeSiteVariance, OneCombinationEqualsTheDirectForm) {
  for (int n : {6, 23}) {
    vartest::load(vartest::evolved(n, 500, 3u * n, 0.1));
    for (const Correction& k : {kCorrections[2], kCorrections[3], kCorrections[8]}) {
      use(k);
      const std::vector<double> v = direct_matrix(n);
      std::mt19937 rng(n + k.type);
      std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
      std::vector<float> c(static_cast<size_t>(n * (n - 1) / 2));
      for (float& x : c) x = unit(rng);
      const double want = quadratic_form(v, c);
      fen::SiteWeights sw;
      ASSERT_TRUE(fen::make_site_weights(sw));
      double first = -1.0;
      for (int threads : {1, 2, 0}) {
        plat::set_thread_count(threads);
        double var = 0.0;
        bool unknown = true;
        ASSERT_EQ(fen::combination_site_variance(sw, c, var, unknown), 1);
        EXPECT_FALSE(unknown);
        EXPECT_NEAR(var, want, 1e-6 * want) << n << " type " << k.type;
        if (first < 0.0) first = var;
        EXPECT_EQ(var, first);
      }
    }
  }
}

// A flagged pair takes away exactly the branches that weight it; the others
// keep their values to the bit.
TEST_F(TreeSiteVariance, FlaggedPairMarksOnlyTheBranchesThatWeightIt) {
  const int n = 12;
  vartest::load(vartest::evolved(n, 400, 21u, 0.1));
  use(kCorrections[2]);
  std::mt19937 rng(5u);
  random_branch(n, rng);
  fen::SiteWeights sw;
  ASSERT_TRUE(fen::make_site_weights(sw));
  std::vector<double> before, after;
  std::vector<char> unknown;
  ASSERT_EQ(fen::tree_site_variances(sw, before, unknown), 1);
  fen::saturated[3][8] = fen::saturated[8][3] = 1;
  ASSERT_EQ(fen::tree_site_variances(sw, after, unknown), 1);
  int marked = 0;
  for (int b = 0; b < 2 * n - 3; ++b) {
    const bool weights = fen::coeff(3, 8, b) != 0.0f;
    EXPECT_EQ(unknown[b], weights ? 1 : 0) << b;
    if (weights) {
      ++marked;
      EXPECT_EQ(after[b], 0.0) << b;
    } else {
      EXPECT_NEAR(after[b], before[b], 1e-12 * before[b]) << b;
    }
  }
  EXPECT_GT(marked, 0);
  EXPECT_LT(marked, 2 * n - 3);
}

TEST_F(TreeSiteVariance, DeclinesWhereAPairSkipsSitesOrTheRowsAreNoTree) {
  std::vector<std::string> otus = vartest::evolved(7, 150, 9u, 0.1);
  otus[4][11] = '-';
  vartest::load(otus);
  use(kCorrections[2]);
  fen::SiteWeights sw;
  EXPECT_FALSE(fen::make_site_weights(sw));

  otus[4][11] = 'A';
  vartest::load(otus);
  use(kCorrections[2]);
  std::mt19937 rng(2u);
  random_branch(7, rng);
  ASSERT_TRUE(fen::make_site_weights(sw));
  std::vector<double> var;
  std::vector<char> unknown;
  // An interior row whose far groups are the near ones of another row.
  fen::branch[7] = fen::branch[8];
  EXPECT_EQ(fen::tree_site_variances(sw, var, unknown), 0);
  fen::branch[7][0] = 9;
  EXPECT_EQ(fen::tree_site_variances(sw, var, unknown), 0);
}

TEST_F(TreeSiteVariance, StopsWhenAskedBetweenBlocks) {
  const int n = 9;
  vartest::load(vartest::evolved(n, 3000, 4u, 0.1));
  use(kCorrections[0]);
  std::mt19937 rng(8u);
  random_branch(n, rng);
  fen::SiteWeights sw;
  ASSERT_TRUE(fen::make_site_weights(sw));
  for (int threads : {1, 0}) {
    plat::set_thread_count(threads);
    int64_t last = -1, total = 0;
    int calls = 0;
    auto count_only = [&](int64_t done, int64_t all) {
      EXPECT_GE(done, last);
      last = done;
      total = all;
      ++calls;
      return false;
    };
    std::vector<double> var;
    std::vector<char> unknown;
    ASSERT_EQ(fen::tree_site_variances(sw, var, unknown, count_only), 1);
    EXPECT_EQ(total, sw.sites);
    EXPECT_GE(calls, threads == 1 ? 2 : 1);
    // On one thread every block is the caller's; with more, the workers
    // may take them all before the caller's next look.
    calls = 0;
    auto stop_at_second = [&](int64_t, int64_t) { return ++calls == 2; };
    if (threads == 1) {
      EXPECT_EQ(fen::tree_site_variances(sw, var, unknown, stop_at_second), 2);
    }
    EXPECT_EQ(fen::tree_site_variances(sw, var, unknown, [](int64_t, int64_t) { return true; }), 2);
  }
}

// The report's on-demand method on data without gaps: the lengths those of
// the other methods to the bit, the errors the direct form's.
TEST_F(TreeSiteVariance, OnDemandReportUsesEveryBranchAtOnce) {
  const int n = 15;
  vartest::load(vartest::evolved(n, 600, 13u, 0.1));
  use(kCorrections[3]);
  vartest::jc_distances(vartest::evolved(n, 600, 13u, 0.1));
  std::mt19937 rng(3u);
  random_branch(n, rng);
  const std::vector<double> v = direct_matrix(n);
  const int branches = 2 * n - 3;
  fen::VarType = 4;
  fen::Le = fen::f_vector(branches);
  fen::Sd = fen::f_vector(branches);
  ASSERT_EQ(fen::l_and_sdl_from_file(), 1);
  const std::vector<float> lengths = fen::Le;
  fen::VarType = 3;
  fen::Le = fen::f_vector(branches);
  fen::Sd = fen::f_vector(branches);
  ASSERT_EQ(fen::l_and_sdl_for_large_tree(), 1);
  EXPECT_EQ(fen::Le, lengths);
  for (int b = 0; b < branches; ++b) {
    const double want = std::sqrt(quadratic_form(v, branch_coefficients(b)));
    EXPECT_NEAR(fen::Sd[b], want, 1e-6 * want) << b;
  }
}

// Job 4's full form where its file would not fit: with no gaps the same
// forms come from the sites, told on the screen, no file is written and no
// rough variances are offered.
TEST_F(TreeSiteVariance, FullFormFromTheSitesWhenTheFileDoesNotFit) {
  vartest::Folder dir;
  const std::string saved_name = fen::covariance_file;
  fen::covariance_file = (dir.path / "fenlak.tmp").string();
  const int n = 14;
  const auto otus = vartest::evolved(n, 500, 17u, 0.1);
  vartest::load(otus);
  use(kCorrections[2]);
  vartest::jc_distances(otus);
  std::mt19937 rng(6u);
  random_branch(n, rng);
  const std::vector<double> v = direct_matrix(n);
  std::vector<float> c;
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) c.push_back(fen::l_y[i][j] = unit(rng));
  const double want = quadratic_form(v, c);

  fen::VarType = 2;
  plat::fake_free_bytes(100);
  ASSERT_TRUE(plat::init_script("Enter Enter"));
  const int saved = fen::save_covariance();
  plat::fake_free_bytes(-2);
  fen::covariance_file = saved_name;
  ASSERT_EQ(saved, 1);
  EXPECT_FALSE(plat::key_waiting());  // the sizes and the site sums, one key each
  EXPECT_EQ(fen::VarType, 2);
  EXPECT_FALSE(vartest::fs::exists(dir.path / "fenlak.tmp"));
  ASSERT_NE(fen::covariance_from_sites(), nullptr);
  double sum = 0.0;
  ASSERT_EQ(fen::variance_from_file(sum), 1);
  EXPECT_NEAR(sum, want, 1e-6 * want);

  const int branches = 2 * n - 3;
  fen::Le = fen::f_vector(branches);
  fen::Sd = fen::f_vector(branches);
  ASSERT_EQ(fen::l_and_sdl_from_file(), 1);
  EXPECT_EQ(fen::ComputeBranches, 0);
  for (int b = 0; b < branches; ++b) {
    const double sd = std::sqrt(quadratic_form(v, branch_coefficients(b)));
    EXPECT_NEAR(fen::Sd[b], sd, 1e-6 * sd) << b;
  }
  // The state the branch by branch path leaves: the last branch's
  // coefficients, its length and error.
  EXPECT_EQ(fen::length, fen::Le[branches - 1]);
  EXPECT_EQ(fen::sd_length, fen::Sd[branches - 1]);
  EXPECT_EQ(fen::l_y[0][1], fen::coeff(0, 1, branches - 1));
  fen::reset_analysis_state();
  EXPECT_EQ(fen::held_site_weights(), nullptr);
}

// The report's sums from the sites tell the command line how many sites are
// done, up to all of them, and, on a large set, the status line shows the
// share done until it is blanked at the end.
struct Seen {
  int64_t done = -1, total = -1;
  bool line = false;
};
Seen seen;

void watch(fen::Step step, int64_t done, int64_t total) {
  if (step != fen::Step::StandardErrors) return;
  seen.done = done;
  seen.total = total;
  std::string row;
  for (int c = 11; c < 40; ++c) row += plat::cell(c, 16).ch;
  if (row.find("Standard errors:") != std::string::npos) seen.line = true;
}

TEST_F(TreeSiteVariance, ReportShowsTheSitesDone) {
  const int n = 10;
  vartest::load(vartest::evolved(n, 800, 31u, 0.1));
  use(kCorrections[2]);
  std::mt19937 rng(4u);
  random_branch(n, rng);
  const int branches = 2 * n - 3;
  for (const bool large : {false, true}) {
    const int64_t before = fen::show_site_sums_from(large ? 0 : int64_t{1} << 40);
    seen = Seen{};
    fen::set_progress_sink(watch);
    fen::VarType = 3;
    fen::Le = fen::f_vector(branches);
    fen::Sd = fen::f_vector(branches);
    ASSERT_TRUE(plat::init_script(""));
    const int got = fen::l_and_sdl_for_large_tree();
    fen::set_progress_sink(nullptr);
    fen::show_site_sums_from(before);
    ASSERT_EQ(got, 1);
    EXPECT_EQ(seen.total, fen::number_of_polysites);
    EXPECT_EQ(seen.done, seen.total);
    EXPECT_EQ(seen.line, large);
    std::string row;
    for (int c = 11; c < 40; ++c) row += plat::cell(c, 16).ch;
    EXPECT_EQ(row.find("Standard errors:"), std::string::npos) << row;
  }
}

}  // namespace
