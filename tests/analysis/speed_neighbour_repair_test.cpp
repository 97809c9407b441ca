// The rearrangements and the repair of their neighbours leave in branch
// exactly the codes of the plain step-by-step repair (kept here as the
// reference: every row scanned, every cell rewritten one at a time), after
// every candidate and every undo, with and without the split index.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/search/incremental_s.h"
#include "analysis/search/neighbourhoods.h"
#include "analysis/trees/least_squares.h"
#include "platform/platform.h"
#include "tests/analysis/search_support.h"

namespace {

using namespace searchtest;
using fen::ChMatrix;

// ---- the reference, on its own copy of the rows ----

int ref_sister(int c) {
  return c == 1 ? 2 : c == 2 ? 1 : c == 3 ? 4 : 3;
}

void ref_permutate(ChMatrix& t, int bran, int i1, int i2) {
  for (int8_t& c : t[bran]) {
    if (c == i1)
      c = static_cast<int8_t>(i2);
    else if (c == i2)
      c = static_cast<int8_t>(i1);
  }
}

std::vector<int8_t> ref_oriented(std::vector<int8_t> m) {
  if (m[0] == 1)
    for (int8_t& c : m) c = static_cast<int8_t>(1 - c);
  return m;
}

void ref_fix_interior(ChMatrix& t, int n, int master_bran, int clus) {
  const std::vector<int8_t>& master = t[master_bran];
  std::vector<int8_t> want(n);
  for (int i = 0; i < n; ++i) want[i] = master[i] == clus ? 1 : 0;
  want = ref_oriented(want);
  for (int g = n; g <= 2 * n - 4; ++g) {
    if (g == master_bran) continue;
    std::vector<int8_t>& row = t[g];
    std::vector<int8_t> have(n);
    for (int i = 0; i < n; ++i) have[i] = row[i] >= 3 ? 1 : 0;
    if (ref_oriented(have) != want) continue;
    const int m = ref_sister(clus);
    const int other_low = clus <= 2 ? 3 : 1;
    int first = 0;
    while (master[first] != clus) ++first;
    const bool side0 = row[first] == 1 || row[first] == 2;
    for (int i = 0; i < n; ++i) {
      if (master[i] == m)
        row[i] = side0 ? 3 : 1;
      else if (master[i] == other_low || master[i] == other_low + 1)
        row[i] = side0 ? 4 : 2;
    }
    return;
  }
}

void ref_fix_around(ChMatrix& t, int n, int bran) {
  int count[5] = {}, last[5] = {};
  for (int i = 0; i < n; ++i) {
    ++count[t[bran][i]];
    last[t[bran][i]] = i;
  }
  for (int c = 1; c <= 4; ++c) {
    if (count[c] >= 2) {
      ref_fix_interior(t, n, bran, c);
    } else if (count[c] == 1) {
      const int k = last[c];
      for (int i = 0; i < n; ++i) t[k][i] = t[bran][i] == ref_sister(c) ? 2 : 3;
      t[k][k] = 1;
    }
  }
}

bool ref_same_cluster(const ChMatrix& t, int n, int b1, int c1, int b2, int c2) {
  for (int k = 0; k < n; ++k)
    if ((t[b1][k] == c1) != (t[b2][k] == c2)) return false;
  return true;
}

void ref_change_two(ChMatrix& t, int n, const std::vector<int8_t>& five, const int8_t* cases,
                    int b1, int b2) {
  for (int i = 0; i < n; ++i) {
    t[b1][i] = cases[2 * (five[i] - 1)];
    t[b2][i] = cases[2 * (five[i] - 1) + 1];
  }
  ref_fix_around(t, n, b1);
  ref_fix_around(t, n, b2);
}

// The common cluster's code in b1 (0: the branches do not meet) and the
// five-way grouping of an adjacent pair.
int ref_grouping(const ChMatrix& t, int n, int b1, int b2, std::vector<int8_t>& five) {
  int common = 0;
  for (int i = 1; i <= 4 && !common; ++i)
    for (int j = 1; j <= 4; ++j)
      if (ref_same_cluster(t, n, b1, i, b2, j)) {
        common = i;
        break;
      }
  if (!common) return 0;
  five.assign(n, 0);
  int x = 0;
  for (int k = 0; k < n; ++k)
    if (t[b1][k] == common) five[k] = 3, x = k;
  const int low1 = t[b1][x] > 2 ? 1 : 3, low2 = t[b2][x] > 2 ? 1 : 3;
  for (int k = 0; k < n; ++k) {
    if (five[k] == 3) continue;
    const int c1 = t[b1][k], c2 = t[b2][k];
    if (c1 == low1)
      five[k] = 1;
    else if (c1 == low1 + 1)
      five[k] = 2;
    else if (c2 == low2)
      five[k] = 4;
    else if (c2 == low2 + 1)
      five[k] = 5;
  }
  return common;
}

const int8_t* const kTables[10] = {fen::C1, fen::C2, fen::C3, fen::C4, fen::C5,
                                   fen::C6, fen::C7, fen::C8, fen::C9, fen::C10};

// A random tree: leaves put one by one into a random edge.
Edges random_tree(int n, std::mt19937& rng) {
  Edges e = {{0, n}, {1, n}, {2, n}};
  int next_inner = n + 1;
  for (int leaf = 3; leaf < n; ++leaf) {
    const size_t pick = std::uniform_int_distribution<size_t>(0, e.size() - 1)(rng);
    auto [u, v] = e[pick];
    const int w = next_inner++;
    e[pick] = {u, w};
    e.push_back({w, v});
    e.push_back({w, leaf});
  }
  return e;
}

// The interchanges of a pair that does not meet, as the pair routine makes
// them: four candidates, then the undo; neighbours repaired after each.
std::vector<std::vector<std::pair<int, int>>> non_adjacent_steps(int b1, int b2) {
  return {{{b1, 3}, {b2, 3}},
          {{b2, 3}, {b2, 4}},
          {{b1, 3}, {b1, 4}},
          {{b2, 4}, {b2, 3}},
          {{b1, 4}, {b2, 3}}};
}

class SpeedNeighbourRepair : public ::testing::Test {
 protected:
  Folder dir;
  void TearDown() override { fen::drop_ME_averages(); }
};

TEST_F(SpeedNeighbourRepair, EveryStepLeavesTheCodesOfThePlainRepair) {
  std::mt19937 rng(2024);
  for (int n = 5; n <= 60; n += (n < 12 ? 1 : 7)) {
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(plat::init_script(""));
      start(n, dir);
      put_tree(n, random_tree(n, rng), static_cast<unsigned>(rng()));
      ASSERT_EQ(inconsistency(), "");
      // Round 0 with the index of the tree, round 1 with none (the scan).
      if (round == 0)
        fen::ME_splits = fen::index_splits(fen::branch, n);
      else
        fen::ME_splits = fen::SplitIndex{};
      ChMatrix ref = fen::branch;
      const std::string at = "n=" + std::to_string(n) + " round " + std::to_string(round);

      for (int a = n; a <= 2 * n - 4; ++a)
        for (int code : {3, 4})
          for (int step = 0; step < 2; ++step) {
            fen::permutate(a, 1, code);
            fen::fix_around(a);
            ref_permutate(ref, a, 1, code);
            ref_fix_around(ref, n, a);
            ASSERT_EQ(fen::branch, ref) << at << " interchange " << a << "/" << code;
          }

      for (int b1 = n; b1 <= 2 * n - 5; ++b1)
        for (int b2 = b1 + 1; b2 <= 2 * n - 4; ++b2) {
          std::vector<int8_t> five;
          if (ref_grouping(ref, n, b1, b2, five)) {
            fen::five = five;
            for (const int8_t* table : kTables) {
              fen::cases = table;
              fen::change_two(b1, b2, 0);
              ref_change_two(ref, n, five, table, b1, b2);
              ASSERT_EQ(fen::branch, ref) << at << " pair " << b1 << "," << b2;
            }
            fen::cases = fen::C0;
            fen::change_two(b1, b2, 0);
            ref_change_two(ref, n, five, fen::C0, b1, b2);
            ASSERT_EQ(fen::branch, ref) << at << " pair " << b1 << "," << b2 << " restored";
            continue;
          }
          for (const auto& step : non_adjacent_steps(b1, b2)) {
            for (const auto& [row, code] : step) {
              fen::permutate(row, 1, code);
              ref_permutate(ref, row, 1, code);
            }
            fen::fix_around(b1);
            fen::fix_around(b2);
            ref_fix_around(ref, n, b1);
            ref_fix_around(ref, n, b2);
            ASSERT_EQ(fen::branch, ref) << at << " pair " << b1 << "," << b2;
          }
        }
      EXPECT_EQ(inconsistency(), "") << at;
    }
  }
}

// The whole routine for one pair, studies included, against the reference
// sequence of the same rearrangements on path distances of the tree (no
// candidate is better, so every pair runs to its end).
TEST_F(SpeedNeighbourRepair, PairsEndInTheCodesOfThePlainRepair) {
  std::mt19937 rng(77);
  for (int n : {5, 6, 9, 14, 23}) {
    ASSERT_TRUE(plat::init_script(""));
    start(n, dir);
    const Edges e = random_tree(n, rng);
    put_d(noisy_distances(n, e, rng, 0.0));
    put_tree(n, e, static_cast<unsigned>(rng()));
    fen::recompute_y_vector();
    fen::OnlyMatrix = 1;
    fen::Save_2_4 = 0;
    fen::JobType = 2;
    ASSERT_EQ(fen::adopt_ME_averages(), 1);
    ChMatrix ref = fen::branch;
    for (int b1 = n; b1 <= 2 * n - 5; ++b1)
      for (int b2 = b1 + 1; b2 <= 2 * n - 4; ++b2) {
        ASSERT_EQ(fen::rearrange_two_branches(b1, b2), 0);
        std::vector<int8_t> five;
        if (ref_grouping(ref, n, b1, b2, five)) {
          for (const int8_t* table : kTables) ref_change_two(ref, n, five, table, b1, b2);
          ref_change_two(ref, n, five, fen::C0, b1, b2);
        } else {
          for (const auto& step : non_adjacent_steps(b1, b2)) {
            for (const auto& [row, code] : step) ref_permutate(ref, row, 1, code);
            ref_fix_around(ref, n, b1);
            ref_fix_around(ref, n, b2);
          }
        }
        ASSERT_EQ(fen::branch, ref) << "n=" << n << " pair " << b1 << "," << b2;
      }
  }
}

}  // namespace

namespace {

// The progress line a key test sees in the distance-4 pass is that of every
// tree made so far, whether the candidates were screened by their quick D
// (the line then waits for the pair's end) or studied the direct way.
TEST_F(SpeedNeighbourRepair, KeyTestSeesTheProgressOfThePairsDone) {
  // ((0,1),2,3,(4,5)): pairs (6,7) and (7,8) meet, (6,8) do not.
  const Edges caterpillar = {{0, 6}, {1, 6}, {2, 7}, {3, 8}, {4, 9},
                             {5, 9}, {6, 7}, {7, 8}, {8, 9}};
  auto line = [](std::size_t width) {
    std::string s(width, ' ');
    for (std::size_t k = 0; k < width; ++k)
      s[k] = static_cast<char>(plat::cell(42 + static_cast<int>(k), 16).ch);
    return s;
  };
  for (bool quick : {true, false}) {
    struct Case {
      const char* script;
      int done;
      std::string want;
    };
    for (const Case& c : {Case{"!2:Esc y", 10, " Done: 10 out of 24     "},
                          Case{"!3:Esc y", 14, " Done: 14 out of 24     "}}) {
      start(6, dir);
      std::mt19937 rng(3);
      put_d(noisy_distances(6, caterpillar, rng, 0.0));
      put_tree(6, caterpillar);
      fen::recompute_y_vector();
      fen::OnlyMatrix = 1;
      fen::Save_2_4 = 0;
      fen::JobType = 2;
      fen::number_of_examined_trees = fen::number_of_good_trees = 1;
      if (quick)
        ASSERT_EQ(fen::adopt_ME_averages(), 1);
      else
        fen::drop_ME_averages();
      ASSERT_TRUE(plat::init_script(c.script));
      ASSERT_EQ(fen::look_for_dt_4(), 2);
      EXPECT_EQ(fen::Total_done, c.done);
      EXPECT_EQ(line(c.want.size()), c.want) << (quick ? "quick" : "direct");
      EXPECT_EQ(plat::cell(42, 16).attr, 0x7C);
    }
  }
}

}  // namespace
