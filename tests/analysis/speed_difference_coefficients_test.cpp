// The coefficients of D added by groups against the sum over every row of
// the candidate: the same floats, bit for bit, for every tree at distance 2
// and 4, for trees far away and for the same tree in other codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/search/difference_coefficients.h"
#include "analysis/search/neighbourhoods.h"
#include "analysis/trees/least_squares.h"
#include "tests/analysis/search_candidates.h"
#include "tests/analysis/search_support.h"

namespace fen {
namespace {

using searchtest::Edges;
using searchtest::random_tree;

void start(int n) {
  reset_analysis_state();
  number_of_OTU = static_cast<int16_t>(n);
  allocate();
}

std::vector<float> upper() {
  std::vector<float> out;
  const int n = number_of_OTU;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) out.push_back(l_y[i][j]);
  return out;
}

void fill_upper(float v) {
  const int n = number_of_OTU;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) l_y[i][j] = v;
}

// "" when the upper triangle from the changed rows is that of every row.
std::string compare_with_every_row() {
  fill_upper(std::numeric_limits<float>::quiet_NaN());  // every cell must be written
  if (coefficients_of_D_by_groups() != 1) return "not worked out by groups";
  const std::vector<float> got = upper();
  difference_over_every_row();
  const std::vector<float> want = upper();
  if (std::memcmp(got.data(), want.data(), got.size() * sizeof(float)) == 0) return "";
  for (std::size_t k = 0; k < got.size(); ++k)
    if (std::memcmp(&got[k], &want[k], sizeof(float)) != 0)
      return "pair " + std::to_string(k) + ": " + std::to_string(got[k]) + " against " +
             std::to_string(want[k]);
  return "";
}

TEST(SpeedDifferenceCoefficients, EveryCandidateAndFarTreesBitForBit) {
  std::mt19937 rng(1222);
  for (int n : {4, 5, 6, 7, 9, 12, 17, 26, 41}) {
    const int reps = n <= 12 ? 3 : 1;
    for (int rep = 0; rep < reps; ++rep) {
      const Edges me = random_tree(n, rng);
      start(n);
      searchtest::put_tree(n, me, static_cast<unsigned>(rng()));
      recompute_y_vector();
      const std::string at = "n = " + std::to_string(n) + " rep " + std::to_string(rep);
      int seen = 0;
      searchtest::each_candidate_in_place([&](int b1, int b2) {
        ++seen;
        EXPECT_EQ(compare_with_every_row(), "") << at << ", rows " << b1 << " " << b2;
      });
      EXPECT_GE(seen, 2 * (n - 3)) << at;
      // Trees that share little with the ME tree (as a bootstrap tree).
      for (int far = 0; far < 3; ++far) {
        searchtest::put_tree(n, random_tree(n, rng), static_cast<unsigned>(rng()));
        EXPECT_EQ(compare_with_every_row(), "") << at << ", far tree " << far;
      }
      searchtest::put_tree(n, me);  // the same tree in other codes
      EXPECT_EQ(compare_with_every_row(), "") << at << ", relabelled";
    }
  }
}

// Rows that are not one tree as the search keeps it are refused and
// l_y is left alone: the sum over every row decides then.
TEST(SpeedDifferenceCoefficients, RowsThatAreNoTreeAreRefused) {
  std::mt19937 rng(9);
  const int n = 10;
  const Edges me = random_tree(n, rng);
  start(n);
  searchtest::put_tree(n, me);
  recompute_y_vector();
  struct Case {
    const char* what;
    void (*spoil)(int n);
  } cases[] = {
      {"an interchange without its neighbours repaired", [](int n) { permutate(n, 1, 3); }},
      {"a code outside 1..4", [](int n) { branch[n + 1][2] = 0; }},
      {"an OTU's row with a fourth code", [](int) { branch[3][5] = 4; }},
      {"an OTU's row without its own code", [](int) { branch[3][3] = 2; }},
      {"two rows with one split", [](int n) { branch[n + 1] = branch[n]; }},
      {"a side of one code split by another row",
       [](int n) { std::swap(branch[n][0], branch[n][1]); }},
  };
  for (const Case& c : cases) {
    searchtest::put_tree(n, me);
    c.spoil(n);
    fill_upper(7.0f);
    EXPECT_EQ(coefficients_of_D_by_groups(), 0) << c.what;
    for (float v : upper()) ASSERT_EQ(v, 7.0f) << c.what;
  }
  searchtest::put_tree(n, me);
  ASSERT_EQ(coefficients_of_D_by_groups(), 1);
  for (float v : upper()) EXPECT_EQ(v, 0.0f);  // the ME tree itself
}

// A worker's form on its own copies of the tree and of the ME tree's
// coefficients gives the bits of the program's form, and an offered set is
// what the next study takes, once.
TEST(SpeedDifferenceCoefficients, WorkersFormAndTheOfferBitForBit) {
  std::mt19937 rng(31);
  for (int n : {4, 7, 13, 30}) {
    start(n);
    searchtest::put_tree(n, random_tree(n, rng));
    recompute_y_vector();
    for (int far = 0; far < 3; ++far) {
      searchtest::put_tree(n, random_tree(n, rng), static_cast<unsigned>(rng()));
      const ChMatrix tree = branch;
      const FMatrix me = l_y;
      FMatrix out;
      ASSERT_EQ(coefficients_of_D(tree, n, me, out), 1) << n;
      ASSERT_EQ(compare_with_every_row(), "") << n;
      const std::vector<float> want = upper();
      fill_upper(std::numeric_limits<float>::quiet_NaN());
      offer_coefficients(&out);
      ASSERT_EQ(coefficients_of_D_by_groups(), 1);
      const std::vector<float> got = upper();
      EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0) << n;
      // Taken once: the next call works the tree out again.
      out[0][1] = 99.0f;
      ASSERT_EQ(coefficients_of_D_by_groups(), 1);
      EXPECT_EQ(l_y[0][1], want[0]) << n;
    }
  }
  FMatrix out;
  branch[4][0] = 0;  // not a tree
  EXPECT_EQ(coefficients_of_D(branch, 30, l_y, out), 0);
}

}  // namespace
}  // namespace fen
