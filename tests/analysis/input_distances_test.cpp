#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/progress.h"
#include "analysis/input/distance_estimation.h"
#include "input_test_support.h"
#include "platform/platform.h"

namespace fen {
namespace {

using test::put_sequences;

TEST(Distances, AmbiguousAndTypeClasses) {
  struct Amb {
    int16_t data;
    char c;
    int expected;
  };
  const Amb amb[] = {{2, '-', 1}, {2, 'X', 1}, {2, 'x', 1}, {2, 'N', 1}, {2, 'n', 1},
                     {2, '*', 1}, {2, '?', 1}, {2, 'A', 0}, {2, 'R', 0}, {2, '.', 0},
                     {1, 'N', 0}, {1, 'X', 1}, {1, '-', 1}, {1, 'D', 0}};
  for (const auto& a : amb) {
    DataType = a.data;
    EXPECT_EQ(ambiguous(a.c), a.expected) << a.c << " in data type " << a.data;
  }
  struct Ty {
    char a, b;
    int expected;
  };
  const Ty ty[] = {{'T', 'U', 1},  {'A', 'G', 1},  {'c', 'T', 1}, {'u', 'C', 1},
                   {'A', 'R', 2},  {'A', 'C', 2},  {'G', 't', 2}, {'a', 'A', 0},
                   {'A', '-', -1}, {'N', 'A', -1}, {'A', 'n', -1}};
  DataType = 2;
  for (const auto& t : ty) EXPECT_EQ(type(t.a, t.b), t.expected) << t.a << " vs " << t.b;
}

// Ten sites; differences counted by hand: d12 1, d13 2, d23 1, d14 8, d24 9, d34 10.
const std::vector<std::string> kSingle = {"AAAAAAAAAA", "AAAAAAAAAC", "AAAAAAAACC", "CCCCCCCCAA"};

struct Expect {
  int i, j;
  double value;
  bool flagged;
};
struct CorrectionCase {
  int16_t type;
  float b, a;
  std::vector<Expect> pairs;
};

// Values from the formulas by hand:
// Poisson -ln(1-p): p=.1 0.1053605, p=.8 1.6094379;
// JC -0.75 ln(1-p/0.75): p=.1 -0.75 ln(13/15) = 0.1073256, p=.2 -0.75 ln(11/15) = 0.2326162;
// gamma a((1-p)^(-1/a)-1), a=.5: p=.1 0.5(1/0.81-1) = 0.1172840, p=.8 0.5(25-1) = 12.
const CorrectionCase kCorrections[] = {
    {1, 0.75f, 0, {{0, 1, 0.1, false}, {0, 3, 0.8, false}, {2, 3, 1.0, false}}},
    {2, 1.0f, 0, {{0, 1, 0.1053605, false}, {0, 3, 1.6094379, false}, {2, 3, 1.0, true}}},
    {3,
     0.75f,
     0,
     {{0, 1, 0.1073256, false}, {0, 2, 0.2326162, false}, {0, 3, 1.0, true}, {1, 3, 1.0, true}}},
    {5, 0.75f, 0.5f, {{0, 1, 0.1172840, false}, {0, 3, 12.0, false}, {2, 3, 1.0, true}}},
};

TEST(Distances, SingleParameterCorrectionsAndSaturation) {
  for (const auto& c : kCorrections) {
    put_sequences(kSingle);
    DataType = 2;
    DistanceType = c.type;
    Const = c.b;
    Gamma = c.a;
    int flagged = 0;
    for (const auto& e : c.pairs) flagged += e.flagged;
    EXPECT_GE(fill_distances(), flagged) << "type " << c.type;
    for (const auto& e : c.pairs) {
      EXPECT_NEAR(d[e.i][e.j], e.value, 2e-6 * std::max(1.0, e.value))
          << "type " << c.type << " pair " << e.i << "," << e.j;
      EXPECT_EQ(d[e.j][e.i], d[e.i][e.j]);
      EXPECT_EQ(saturated[e.i][e.j] == 1, e.flagged)
          << "type " << c.type << " pair " << e.i << "," << e.j;
      EXPECT_EQ(saturated[e.j][e.i], saturated[e.i][e.j]);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d[i][i], 0.0f);
  }
}

TEST(Distances, JukesCantorAtExactlyThreeQuartersIsOne) {
  put_sequences({"AAAA", "CCCA", "AAAA", "AAAA"});
  DataType = 2;
  DistanceType = 3;
  Const = 0.75f;
  EXPECT_EQ(fill_distances(), 3);  // pair 1-2, 2-3, 2-4 all at p = 0.75
  EXPECT_EQ(d[0][1], 1.0f);
  EXPECT_EQ(d[0][2], 0.0f);  // identical sequences
}

TEST(Distances, KimuraTransitionsWithUAndTransversions) {
  // P = 2/20 (A/G, C/U): -0.5 ln(0.8) = 0.1115718.
  // Q = 2/20 (A/T, C/A): -0.5 ln(0.9 sqrt(0.8)) = 0.1084661.
  // Sequence 4 is sequence 2 in lower case; sequence 5 has only transitions (P = 1).
  put_sequences({"AAAAAAAAAACCCCCCCCCC", "GAAAAAAAAAUCCCCCCCCC", "TAAAAAAAAAACCCCCCCCC",
                 "gaaaaaaaaauccccccccc", "GGGGGGGGGGTTTTTTTTTT"});
  DataType = 2;
  DistanceType = 4;
  EXPECT_EQ(fill_distances(), 4);  // every pair with sequence 5
  EXPECT_NEAR(d[0][1], 0.1115718, 1e-6);
  EXPECT_NEAR(d[0][2], 0.1084661, 1e-6);
  EXPECT_NEAR(d[1][2], 0.1084661, 1e-6);  // G/T and U/A are transversions
  EXPECT_EQ(d[1][3], 0.0f);
  EXPECT_EQ(d[0][3], d[0][1]);
  EXPECT_EQ(d[0][4], 1.0f);
  EXPECT_EQ(saturated[4][0], 1);
  EXPECT_EQ(saturated[0][1], 0);
}

TEST(Distances, PairwiseDeletionDenominatorsAndNoComparableSites) {
  // Pair 1-2 shares no comparable site (L - c = 0): 1.0 and flagged under
  // every correction. Pair 1-3: one comparable site, no difference. Pair
  // 3-4: p = 1/2. Pair 2-4: site 2 only, A/C -> p = 1.
  for (int16_t t = 1; t <= 5; ++t) {
    put_sequences({"A-", "-A", "AA", "AC"});
    DataType = 2;
    DistanceType = t;
    Const = t == 2 ? 1.0f : 0.75f;
    Gamma = 1.0f;
    fill_distances();
    EXPECT_EQ(d[0][1], 1.0f) << "type " << t;
    EXPECT_EQ(saturated[0][1], 1) << "type " << t;
    EXPECT_EQ(d[0][2], 0.0f) << "type " << t;
    EXPECT_EQ(saturated[0][2], 0) << "type " << t;
  }
  put_sequences({"A-", "-A", "AA", "AC"});
  DataType = 2;
  DistanceType = 1;
  fill_distances();
  EXPECT_FLOAT_EQ(d[2][3], 0.5f);
  EXPECT_FLOAT_EQ(d[1][3], 1.0f);
  EXPECT_EQ(saturated[1][3], 0);  // a proportion of 1 is a value, not saturation
}

TEST(Distances, ConstantSitesCountOnlyInL) {
  // One stored site, three constant sites left out of seq: p = 1/4.
  put_sequences({"A", "C", "A", "a"}, 4);
  DataType = 2;
  DistanceType = 1;
  fill_distances();
  EXPECT_FLOAT_EQ(d[0][1], 0.25f);
  EXPECT_EQ(d[0][3], 0.0f);
}

TEST(Distances, ProteinNIsAState) {
  put_sequences({"NA", "DA", "NA", "XA"});
  DataType = 1;
  DistanceType = 1;
  fill_distances();
  EXPECT_FLOAT_EQ(d[0][1], 0.5f);
  EXPECT_FLOAT_EQ(d[0][3], 0.0f);  // X skipped: one comparable site, equal
}

TEST(Distances, GammaTooLargeForAFloatIsFlagged) {
  // a = 0.01, p = 0.8: 0.01 * 5^100 is far beyond single precision.
  put_sequences(kSingle);
  DataType = 2;
  DistanceType = 5;
  Gamma = 0.01f;
  fill_distances();
  EXPECT_EQ(d[0][3], 1.0f);
  EXPECT_EQ(saturated[0][3], 1);
  EXPECT_TRUE(std::isfinite(d[0][1]));
}

}  // namespace
}  // namespace fen

namespace fen {
namespace {

TEST(Distances, LongAlignmentsCountEverySite) {
  // 1000 sites, more than one counting block. Hand counts:
  // 1-2: 100 A/G transitions; 1-3: 250 gaps, 250 A/C -> p = 250/750;
  // 1-4: the same letters in lower case; 1-5: every site differs.
  const std::string a(1000, 'A');
  put_sequences({a, std::string(900, 'A') + std::string(100, 'G'),
                 std::string(500, 'A') + std::string(250, '-') + std::string(250, 'C'),
                 std::string(1000, 'a'), std::string(1000, 'C')});
  DataType = 2;
  DistanceType = 1;
  fill_distances();
  EXPECT_FLOAT_EQ(d[0][1], 0.1f);
  EXPECT_FLOAT_EQ(d[0][2], 1.0f / 3.0f);
  EXPECT_EQ(d[0][3], 0.0f);
  EXPECT_FLOAT_EQ(d[0][4], 1.0f);
  EXPECT_EQ(saturated[0][4], 0);
  // Kimura: P = 0.1 -> 0.1115718; Q = 1/3 -> -0.5 ln((2/3) sqrt(1/3)) = 0.4773856.
  DistanceType = 4;
  fill_distances();
  EXPECT_NEAR(d[0][1], 0.1115718, 1e-6);
  EXPECT_NEAR(d[0][2], 0.4773856, 1e-6);
  EXPECT_EQ(d[0][4], 1.0f);  // Q = 1
  EXPECT_EQ(saturated[0][4], 1);
}

std::vector<std::pair<int64_t, int64_t>> distance_rows;
void record_rows(Step step, int64_t done, int64_t total) {
  if (step == Step::Distances) distance_rows.push_back({done, total});
}

// Every row is told to the command line; a large set also takes Esc between
// rows (yes: d unfinished and the caller told; no: the same d as without).
// A small set never polls, so a scripted Esc stays for later.
TEST(Distances, LargeSetsTellTheirRowsAndTakeEsc) {
  const std::vector<std::string> five = {"AAAAAAAAAA", "AAAAAAAAAC", "AAAAAAAACC", "CCCCCCCCAA",
                                         "ACACACACAC"};
  put_sequences(five);
  DataType = 2;
  DistanceType = 3;
  Const = 0.75f;
  const int flagged = fill_distances();
  const auto expected = d;
  set_progress_sink(record_rows);
  const int64_t threshold = watch_distances_from(0);

  ASSERT_TRUE(plat::init_script("!Esc y"));
  distance_rows.clear();
  EXPECT_EQ(compute_distances(), kDistancesInterrupted);
  EXPECT_EQ(distance_rows, (std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {1, 4}}));

  ASSERT_TRUE(plat::init_script("!Esc n"));
  distance_rows.clear();
  EXPECT_EQ(compute_distances(), flagged);
  EXPECT_FALSE(plat::key_waiting());
  EXPECT_EQ(d, expected);
  EXPECT_EQ(distance_rows,
            (std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));

  watch_distances_from(threshold);
  ASSERT_TRUE(plat::init_script("!Esc y"));
  EXPECT_EQ(compute_distances(), flagged);
  EXPECT_TRUE(plat::key_waiting());
  set_progress_sink(nullptr);
  ASSERT_TRUE(plat::init_script(""));
}

}  // namespace
}  // namespace fen
