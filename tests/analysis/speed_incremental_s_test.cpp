// D = S(candidate) - S(ME) from the subtree averages against D from the
// least-squares coefficients of both trees, for every tree at distance 2
// and 4 of random trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/search/difference_test.h"
#include "analysis/search/incremental_s.h"
#include "analysis/search/neighbourhoods.h"
#include "analysis/trees/least_squares.h"
#include "tests/analysis/search_candidates.h"
#include "tests/analysis/search_support.h"

namespace fen {
namespace {

using searchtest::Edges;
using searchtest::random_tree;
using Matrix = std::vector<std::vector<double>>;

Matrix uniform_matrix(int n, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0.05, 1.5);
  Matrix m(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) m[i][j] = m[j][i] = u(rng);
  return m;
}

void start(int n) {
  reset_analysis_state();
  number_of_OTU = static_cast<int16_t>(n);
  allocate();
}

// S of the tree in branch minus S of the ME tree (lower triangle of l_y),
// from the coefficients, summed in double.
double direct_D() {
  const int n = number_of_OTU;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) l_y[i][j] = 0.0f;
  ComputeBranches = 0;
  for (int b = 0; b < 2 * n - 3; ++b) calculate_l(b);
  double D = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      D += (static_cast<double>(l_y[i][j]) - l_y[j][i]) * static_cast<double>(d[i][j]);
  return D;
}

// D as the search confirms it: single-precision coefficients of D, summed
// pair by pair in single precision.
double program_D() {
  difference_over_every_row();
  difference_and_sd(false);
  return D;
}

double S_of_lower() {
  const int n = number_of_OTU;
  double s = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) s += static_cast<double>(l_y[i][j]) * d[j][i];
  return s;
}

std::vector<int> others(const std::vector<std::vector<int>>& adj, int at, int but) {
  std::vector<int> o;
  for (int x : adj[at])
    if (x != but) o.push_back(x);
  return o;
}

void reattach(Edges& e, int from, int node, int to) {
  for (auto& [u, v] : e) {
    if (u == from && v == node) u = to;
    if (v == from && u == node) v = to;
  }
}

// The interchange that moves the subtree at `a` (next to u) and the one at
// `c` (next to v) across the edge (u, v).
Edges interchange(Edges e, int u, int v, int a, int c) {
  (void)v;
  reattach(e, u, a, v);
  reattach(e, v, c, u);
  return e;
}

// Side codes of edge (u, v) in tree e: 1 beyond u, 3 beyond v.
std::vector<int8_t> row_of_edge(int n, const Edges& e, int u, int v) {
  const auto adj = searchtest::adjacency(n, e);
  std::vector<int8_t> row(n, 3);
  for (int x : searchtest::beyond(adj, n, v, u)) row[x] = 1;
  return row;
}

struct Candidate {
  Edges tree;
  int rows[2] = {-1, -1};        // ME rows rearranged
  std::vector<int8_t> codes[2];  // their codes in the candidate
};

// Every tree at distance 2 and 4 of `me`, by changes on its edge list.
std::vector<Candidate> neighbourhood(int n, const Edges& me) {
  const auto adj = searchtest::adjacency(n, me);
  std::vector<std::pair<int, int>> inner;  // interior edges in row order
  for (auto [u, v] : me)
    if (u >= n && v >= n) inner.push_back({u, v});
  std::vector<Candidate> out;
  auto add = [&](Edges t, int i, int j) {
    Candidate c;
    c.tree = std::move(t);
    c.rows[0] = n + i;
    c.codes[0] = row_of_edge(n, c.tree, inner[i].first, inner[i].second);
    if (j >= 0) {
      c.rows[1] = n + j;
      c.codes[1] = row_of_edge(n, c.tree, inner[j].first, inner[j].second);
    }
    out.push_back(std::move(c));
  };
  auto nni_pair = [&](const Edges& t, int i) {
    const auto a = searchtest::adjacency(n, t);
    auto [u, v] = inner[i];
    const auto ou = others(a, u, v), ov = others(a, v, u);
    return std::vector<Edges>{interchange(t, u, v, ou[0], ov[0]),
                              interchange(t, u, v, ou[0], ov[1])};
  };
  const int m = static_cast<int>(inner.size());
  for (int i = 0; i < m; ++i)
    for (Edges& t : nni_pair(me, i)) add(t, i, -1);
  for (int i = 0; i < m; ++i)
    for (int j = i + 1; j < m; ++j) {
      auto [u1, v1] = inner[i];
      auto [u2, v2] = inner[j];
      int shared = -1;
      for (int x : {u1, v1})
        if (x == u2 || x == v2) shared = x;
      if (shared < 0) {
        for (Edges& t1 : nni_pair(me, i))
          for (Edges& t2 : nni_pair(t1, j)) add(t2, i, j);
        continue;
      }
      // Five groups: p1 p2 beyond the far end of edge i, q in the middle,
      // s1 s2 beyond the far end of edge j.
      const int far1 = u1 == shared ? v1 : u1, far2 = u2 == shared ? v2 : u2;
      const auto p = others(adj, far1, shared), s = others(adj, far2, shared);
      std::vector<int> q;
      for (int x : adj[shared])
        if (x != far1 && x != far2) q.push_back(x);
      const std::vector<int> g{p[0], p[1], q[0], s[0], s[1]};
      for (int mid = 0; mid < 5; ++mid) {
        std::vector<int> rest;
        for (int x = 0; x < 5; ++x)
          if (x != mid) rest.push_back(x);
        const int pairings[3][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}};
        for (const auto& pr : pairings) {
          const int a1 = rest[pr[0]], a2 = rest[pr[1]], b1 = rest[pr[2]], b2 = rest[pr[3]];
          auto is = [](int x, int y, int want1, int want2) {
            return (x == want1 && y == want2) || (x == want2 && y == want1);
          };
          if (is(a1, a2, 0, 1) || is(b1, b2, 0, 1) || is(a1, a2, 3, 4) || is(b1, b2, 3, 4))
            continue;
          Edges t;
          for (auto [x, y] : me) {
            const bool gone =
                ((x == far1 || y == far1) && (x == p[0] || y == p[0] || x == p[1] || y == p[1])) ||
                ((x == far2 || y == far2) && (x == s[0] || y == s[0] || x == s[1] || y == s[1])) ||
                ((x == shared || y == shared) && (x == q[0] || y == q[0]));
            if (!gone) t.push_back({x, y});
          }
          t.push_back({far1, g[a1]});
          t.push_back({far1, g[a2]});
          t.push_back({shared, g[mid]});
          t.push_back({far2, g[b1]});
          t.push_back({far2, g[b2]});
          add(t, i, j);
        }
      }
    }
  return out;
}

struct Tally {
  int candidates = 0;
  double worst = 0;         // largest |difference| / S
  double worst_single = 0;  // the same against the search's own D
};

// All candidates of one ME tree and one distance matrix.
void check_all(int n, const Edges& me, const Matrix& m, Tally& tally, const std::string& what) {
  start(n);
  searchtest::put_d(m);
  searchtest::put_tree(n, me);
  const ChMatrix me_rows = branch;
  const SubtreeAverages avg = build_subtree_averages(branch, d, n);
  ASSERT_EQ(avg.ok, 1) << what;
  recompute_y_vector();
  const double S = S_of_lower();
  EXPECT_NEAR(S_of_tree(avg), S, 1e-5 * std::fabs(S)) << what;

  const std::vector<Candidate> all = neighbourhood(n, me);
  // 2(n-3) interchanges; 10 per adjacent and 4 per other pair of branches.
  int cherries = 0;
  {
    const auto adj = searchtest::adjacency(n, me);
    for (int v = n; v < 2 * n - 2; ++v) {
      int leaves = 0;
      for (int x : adj[v]) leaves += x < n;
      cherries += leaves == 2;
    }
  }
  EXPECT_EQ(static_cast<int>(all.size()), 2 * (n - 3) + 2 * n * n - 8 * n + 6 * cherries - 12)
      << what;
  ChMatrix cand = me_rows;
  for (const Candidate& c : all) {
    searchtest::put_tree(n, c.tree);
    const double want = direct_D();
    for (int s = 0; s < 2; ++s)
      if (c.rows[s] >= 0) cand[c.rows[s]] = c.codes[s];
    const double got = delta_S(avg, cand, c.rows[0], c.rows[1]);
    for (int s = 0; s < 2; ++s)
      if (c.rows[s] >= 0) cand[c.rows[s]] = me_rows[c.rows[s]];
    ASSERT_NEAR(got, want, 1e-5 * std::fabs(S))
        << what << ", rows " << c.rows[0] << " " << c.rows[1];
    tally.worst = std::max(tally.worst, std::fabs(got - want) / std::fabs(S));
    tally.worst_single = std::max(tally.worst_single, std::fabs(got - program_D()) / std::fabs(S));
    ++tally.candidates;
  }
}

TEST(SpeedIncrementalS, EveryDistance2And4CandidateMatchesTheCoefficients) {
  std::mt19937 rng(20261222);
  Tally tally;
  for (int n : {5, 6, 7, 8, 9, 10, 12, 15, 19, 24, 31, 40, 60}) {
    const int reps = n <= 12 ? 4 : n <= 31 ? 2 : 1;
    for (int rep = 0; rep < reps; ++rep) {
      const Edges me = random_tree(n, rng);
      const std::string at = "n = " + std::to_string(n) + " rep " + std::to_string(rep);
      check_all(n, me, searchtest::noisy_distances(n, me, rng, 0.0), tally, "additive " + at);
      check_all(n, me, searchtest::noisy_distances(n, me, rng, 0.2), tally, "noisy " + at);
      if (n <= 24) check_all(n, me, uniform_matrix(n, rng), tally, "uniform " + at);
    }
  }
  RecordProperty("candidates", tally.candidates);
  EXPECT_LT(tally.worst, 1e-5);
  // The screening trusts the quick D to 2e-6 of S: a quarter of that here
  // (the worst seen is 1.7e-7, on a 60-OTU tree).
  EXPECT_LT(tally.worst_single, 5e-7);
}

// The candidates exactly as the search makes them in branch (interchange
// by code swap and repair of the neighbours, the code tables of adjacent
// pairs), labels as they come.
TEST(SpeedIncrementalS, CandidatesMadeInPlaceByTheSearchRoutines) {
  std::mt19937 rng(77);
  for (int n : {5, 6, 9, 14, 23}) {
    const Edges me = random_tree(n, rng);
    start(n);
    searchtest::put_d(searchtest::noisy_distances(n, me, rng, 0.15));
    searchtest::put_tree(n, me, static_cast<unsigned>(rng()));
    const SubtreeAverages avg = build_subtree_averages(branch, d, n);
    ASSERT_EQ(avg.ok, 1);
    recompute_y_vector();
    const double S = S_of_lower();
    auto expect_match = [&](int b1, int b2) {
      const double want = direct_D();
      EXPECT_NEAR(delta_S(avg, branch, b1, b2), want, 1e-5 * std::fabs(S))
          << "n = " << n << " rows " << b1 << " " << b2;
    };
    searchtest::each_candidate_in_place(expect_match);
  }
}

// The search's copy follows adoption: built from branch and d, matched to
// number_of_OTU, and the margin scales with S of the ME tree.
TEST(SpeedIncrementalS, AveragesOfTheAdoptedTree) {
  std::mt19937 rng(12);
  const int n = 11;
  const Edges me = random_tree(n, rng);
  start(n);
  searchtest::put_d(searchtest::noisy_distances(n, me, rng, 0.1));
  searchtest::put_tree(n, me);
  ASSERT_EQ(adopt_ME_averages(), 1);
  recompute_y_vector();
  const double S = S_of_lower();
  EXPECT_NEAR(quick_D_error_bound(), 2e-6 * S, 1e-9 * S);
  EXPECT_NEAR(screening_margin(), quick_D_error_bound() - adoption_tolerance(), 1e-9 * S);
  permutate(n + 2, 1, 4);
  fix_around(n + 2);
  EXPECT_NEAR(candidate_delta(n + 2, -1), direct_D(), 1e-6 * S);
  const double quick = candidate_delta(n + 2, -1);
  set_candidate_rows(n + 2, -1);
  EXPECT_EQ(candidate_clearly_worse(), quick >= screening_margin() ? 1 : 0);
  EXPECT_EQ(take_candidate_delta(), quick);
  EXPECT_TRUE(std::isnan(take_candidate_delta()));  // taken once only
  EXPECT_EQ(candidate_clearly_worse(), 0);
  drop_ME_averages();
  EXPECT_TRUE(std::isnan(candidate_delta(n + 2, -1)));
  branch[n][0] = 0;
  EXPECT_EQ(adopt_ME_averages(), 0);
  EXPECT_TRUE(std::isnan(candidate_delta(n + 2, -1)));
}

// The row found through the index is the one the scan of all interior
// rows finds, before and after a row's split changes.
TEST(SpeedIncrementalS, SplitIndexFindsTheRowTheScanFinds) {
  std::mt19937 rng(3);
  for (int n : {4, 5, 8, 13, 30, 90}) {
    const Edges me = random_tree(n, rng);
    start(n);
    searchtest::put_tree(n, me, static_cast<unsigned>(rng()));
    SplitIndex index = index_splits(branch, n);
    auto scan = [&](int master, int code) {
      auto oriented = [&](std::vector<int> m) {
        if (m[0])
          for (int& c : m) c = !c;
        return m;
      };
      std::vector<int> want(n), have(n);
      for (int i = 0; i < n; ++i) want[i] = branch[master][i] == code;
      want = oriented(want);
      for (int g = n; g < 2 * n - 3; ++g) {
        if (g == master) continue;
        for (int i = 0; i < n; ++i) have[i] = branch[g][i] >= 3;
        if (oriented(have) == want) return g;
      }
      return -1;
    };
    auto check_all = [&](const std::string& when) {
      for (int master = n; master < 2 * n - 3; ++master)
        for (int code = 1; code <= 4; ++code)
          EXPECT_EQ(row_of_cluster(index, branch, master, code, master), scan(master, code))
              << when << " n = " << n << " row " << master << " code " << code;
    };
    check_all("as built");
    if (n < 5) continue;
    // Many interchanges in a row keep the index in step (rows leave and
    // re-enter their slots).
    std::uniform_int_distribution<int> row(n, 2 * n - 4), code(3, 4);
    for (int step = 0; step < 4 * n; ++step) {
      const int a = row(rng);
      permutate(a, 1, code(rng));
      index_row(index, branch, a);
      fix_around(a);
    }
    check_all("after interchanges");
  }
}

TEST(SpeedIncrementalS, RowsThatAreNoTreeAreRefused) {
  start(6);
  const Edges me{{0, 6}, {1, 6}, {6, 7}, {2, 7}, {7, 8}, {3, 8}, {8, 9}, {4, 9}, {5, 9}};
  searchtest::put_tree(6, me);
  ChMatrix broken = branch;
  broken[7] = broken[6];  // one split twice, another missing
  EXPECT_EQ(build_subtree_averages(broken, d, 6).ok, 0);
  broken = branch;
  broken[8][2] = 0;
  EXPECT_EQ(build_subtree_averages(broken, d, 6).ok, 0);
  const SubtreeAverages good = build_subtree_averages(branch, d, 6);
  EXPECT_EQ(good.ok, 1);
  EXPECT_TRUE(std::isnan(delta_S(good, branch, 3, -1)));  // not an interior row
  EXPECT_TRUE(std::isnan(delta_S(good, branch, 6, 6)));
}

}  // namespace
}  // namespace fen
