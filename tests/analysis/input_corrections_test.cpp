#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/correction_names.h"
#include "analysis/input/distance_corrections.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/variance/covariance.h"
#include "tests/analysis/variance_test_data.h"

namespace {

using fen::Corrected;

// The large-sample variance of a distance from its derivatives: the
// proportions are multinomial over L sites.
double multinomial_variance(const Corrected& c, const std::vector<double>& x, double L) {
  double sq = 0, mean = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    sq += c.grad[k] * c.grad[k] * x[k];
    mean += c.grad[k] * x[k];
  }
  return (sq - mean * mean) / L;
}

// Frequencies A .3, C .2, G .2, T .3: gR = gY = 1/2, k1 = k2 = 2(.06)/.5 = .24,
// k3 = 2(.25 - .06 - .06) = .26.
const fen::Tn93Constants kUneven = fen::tn93_constants(3, 2, 2, 3);

struct HandCase {
  const char* what;
  int type;
  std::vector<double> x;
  double a, L, distance, variance;
};

// Worked with the formulas by hand (a desk calculator, to 10 digits):
const HandCase kHand[] = {
    // JC69+G, p = 37/200, a = .5: w = 1 - 4p/3 = .7533333; w^-2 = 1.762081;
    // d = .375 (1.762081 - 1) = .2857800; slope w^-3 = 2.339044;
    // Var = p(1-p)/200 slope^2 = .000753875 * 5.471128 = .004124547.
    {"JC69+G, the gamma example", 6, {0.185}, 0.5, 200, 0.2857800141, 0.004124546792},
    // p = 4/20: w = 11/15, d = .375 ((15/11)^2 - 1) = .3223140; slope (15/11)^3 = 2.535687;
    // Var = .16/20 * 6.429711 = .05143769.
    {"JC69+G, 4 of 20 sites", 6, {0.2}, 0.5, 20, 0.3223140496, 0.05143768688},
    // K2P+G, P = 3/20, Q = 2/20, a = 1: w = .6, u = .8; d = .5 (5/3 + 5/8 - 3/2) = 19/48;
    // dd/dP = w^-2 = 25/9, dd/dQ = (25/9 + 25/16)/2 = 625/288;
    // Var = (625/81 .15 + (625/288)^2 .1 - (5/12 + 62.5/288)^2) / 20 = .06134033.
    {"K2P+G, a = 1", 7, {0.15, 0.1}, 1.0, 20, 19.0 / 48, 0.06134033203},
    // a = .5: d = .25 (w^-2 - 1) + .125 (u^-2 - 1) = .25 (1.777778) + .125 (.5625) = .5147569;
    // dd/dP = w^-3 = 4.629630, dd/dQ = (4.629630 + 1.953125)/2 = 3.291377; Var = .1625308.
    {"K2P+G, a = .5", 7, {0.15, 0.1}, 0.5, 20, 0.5147569444, 0.1625308284},
    // TN93 (kUneven), P1 = 2/20, P2 = 1/20, Q = 2/20: w1 = 1 - .1/.24 - .1 = .4833333,
    // w2 = 1 - .05/.24 - .1 = .6916667, w3 = 1 - .2 = .8;
    // d = -.24 ln w1 - .24 ln w2 - .26 ln w3 = .1744917 + .0884763 + .0580173 = .3209853;
    // dd/dP1 = 1/w1 = 2.068966, dd/dP2 = 1/w2 = 1.445783, and with Q's factors 1/2gR = 1,
    // 1/2gY = 1, 1/2gRgY = 2: dd/dQ = .24/w1 + .24/w2 + .26 * 2/w3 = 1.493540; Var = .02859980.
    {"TN93", 8, {0.1, 0.05, 0.1}, 0.0, 20, 0.3209852915, 0.02859980485},
    // TN93+G, a = .5: w1^-2 = 4.280618, w2^-2 = 2.090289, w3^-2 = 1.5625;
    // d = .5 (.24 (3.280618) + .24 (1.090289) + .26 (.5625)) = .5976339; slopes w^-3:
    // 8.856452, 3.022104, 1.953125; dd/dQ = .24 (8.856452 + 3.022104) + .52 (1.953125) = 3.866478;
    // Var = .3884616.
    {"TN93+G, a = .5", 9, {0.1, 0.05, 0.1}, 0.5, 20, 0.5976338613, 0.3884616208},
};

TEST(DistanceCorrections, WorkedByHand) {
  for (const HandCase& c : kHand) {
    Corrected r = fen::correct(c.type, c.x.data(), 0.75, c.a, kUneven);
    ASSERT_TRUE(r.defined) << c.what;
    EXPECT_NEAR(r.d, c.distance, 1e-9) << c.what;
    EXPECT_NEAR(multinomial_variance(r, c.x, c.L), c.variance, 1e-9) << c.what;
  }
}

// Every correction's derivatives against central differences of its own value.
TEST(DistanceCorrections, DerivativesAreThoseOfTheDistance) {
  const std::vector<std::vector<double>> points = {{0.05, 0.02, 0.03}, {0.2, 0.1, 0.15}};
  for (int type = 1; type <= fen::kLastCorrection; ++type)
    for (const auto& x : points)
      for (double a : {0.5, 2.0}) {
        const Corrected c = fen::correct(type, x.data(), 0.75, a, kUneven);
        ASSERT_TRUE(c.defined) << type;
        for (int k = 0; k < fen::proportions_used(type); ++k) {
          std::vector<double> up = x, down = x;
          const double h = 1e-6;
          up[k] += h;
          down[k] -= h;
          const double numeric = (fen::correct(type, up.data(), 0.75, a, kUneven).d -
                                  fen::correct(type, down.data(), 0.75, a, kUneven).d) /
                                 (2 * h);
          EXPECT_NEAR(c.grad[k], numeric, 1e-6 * std::fabs(numeric) + 1e-9)
              << "type " << type << " proportion " << k;
        }
      }
}

TEST(DistanceCorrections, EqualFrequenciesMakeTamuraNeiTheKimuraForms) {
  const fen::Tn93Constants equal = fen::tn93_constants(0, 0, 0, 0);  // no counts: equal
  for (double a : {0.5, 1.5}) {
    // P1 = P2 = P/2: w1 = w2 = 1 - 2P - Q and w3 = 1 - 2Q.
    const double tn[3] = {0.06, 0.06, 0.1}, k2p[2] = {0.12, 0.1};
    EXPECT_NEAR(fen::tamura_nei(tn[0], tn[1], tn[2], equal).d, fen::kimura(k2p[0], k2p[1]).d,
                1e-14);
    EXPECT_NEAR(fen::tamura_nei_gamma(tn[0], tn[1], tn[2], equal, a).d,
                fen::kimura_gamma(k2p[0], k2p[1], a).d, 1e-14);
  }
}

TEST(DistanceCorrections, UndefinedAtSaturationAndForABadShape) {
  struct Case {
    const char* what;
    int type;
    double x[3];
    double a;
  };
  const Case cases[] = {
      {"JC69+G at p = 3/4", 6, {0.75, 0, 0}, 0.5},
      {"JC69+G beyond", 6, {0.9, 0, 0}, 0.5},
      {"JC69+G with a = 0", 6, {0.1, 0, 0}, 0.0},
      {"K2P+G at 2P + Q = 1", 7, {0.3, 0.4, 0}, 1.0},
      {"K2P+G at 2Q = 1", 7, {0.0, 0.5, 0}, 1.0},
      {"K2P+G with an infinite a", 7, {0.1, 0.1, 0}, INFINITY},
      {"TN93 at w1 = 0", 8, {0.24 * 0.9, 0, 0.1}, 0.0},
      {"TN93 at w3 = 0", 8, {0, 0, 0.5}, 0.0},
      {"TN93+G at w2 = 0", 9, {0, 0.24, 0}, 0.5},
      {"TN93+G with a < 0", 9, {0.01, 0.01, 0.01}, -1.0},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(fen::correct(c.type, c.x, 0.75, c.a, kUneven).defined) << c.what;
}

// A base missing from the data leaves its kind of transition out of the
// formula instead of dividing by zero.
TEST(DistanceCorrections, MissingBaseDropsItsTerm) {
  const fen::Tn93Constants no_g = fen::tn93_constants(4, 3, 0, 3);
  EXPECT_EQ(no_g.k1, 0.0);
  const Corrected c = fen::tamura_nei(0.0, 0.1, 0.1, no_g);
  ASSERT_TRUE(c.defined);
  EXPECT_TRUE(std::isfinite(c.d));
  EXPECT_GT(c.d, 0.0);
}

TEST(CorrectionNames, OneTableForTextsAndShortNames) {
  for (int type = 1; type <= fen::kLastCorrection; ++type) {
    const fen::CorrectionName* c = fen::correction_name(type);
    ASSERT_NE(c, nullptr) << type;
    EXPECT_EQ(fen::correction_of_short_name(c->short_name), c);
    EXPECT_EQ(c->nucleotides_only, type >= 6);
  }
  EXPECT_EQ(fen::correction_name(10), nullptr);
  struct Case {
    const char* text;
    const char* short_name;  // null: unknown
  };
  const Case cases[] = {
      {"Jukes & Cantor's (1969) model", "JC69"},
      {"Jukes & Cantor's + gamma (a = 0.50)", "jc-gamma"},
      {"Kimura's 2-parameter + gamma (a = 1.25)", "k2p-gamma"},
      {"Kimura's (1980) two-parameter model", "K2P"},
      {"Tamura & Nei's (1993) model", "tn93"},
      {"Tamura & Nei's (1993) + gamma (a = 2.00)", "tn93-gamma"},
      {"Gamma Poisson correction", "Gamma"},
      {"Some other model", nullptr},
  };
  for (const Case& c : cases) {
    const fen::CorrectionName* found = fen::correction_of_text(c.text);
    if (!c.short_name)
      EXPECT_EQ(found, nullptr) << c.text;
    else
      EXPECT_STREQ(found ? found->short_name : "", c.short_name) << c.text;
  }
  EXPECT_EQ(fen::correction_of_short_name("TN93-Gamma"), fen::correction_name(9));
  EXPECT_EQ(fen::correction_of_short_name("tn9"), nullptr);
}

// Distances and variances of an eight-sequence alignment (unequal base
// frequencies, rates varying among sites) against ape's dist.dna, models
// "TN93", "TN93" with gamma = 0.5 and "K80" with gamma = 0.5, variance = TRUE.
// The numbers were saved once (fixtures/analysis/input/eight_otus_dist_dna.R).
class PeerDistances : public ::testing::Test {
 protected:
  std::vector<std::string> otus;
  struct Row {
    int type;
    float gamma;
    int i, j;
    double distance, variance;
  };
  std::vector<Row> rows;
  void SetUp() override {
    const std::string dir = std::string(VX_FIXTURES) + "/analysis/input/";
    std::ifstream aln(dir + "eight_otus_alignment.txt");
    std::string name, sites;
    while (aln >> name >> sites) otus.push_back(sites);
    std::ifstream tsv(dir + "eight_otus_dist_dna.tsv");
    std::string line;
    while (std::getline(tsv, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream in(line);
      std::string model, gamma;
      Row r{};
      in >> model >> gamma >> r.i >> r.j >> r.distance >> r.variance;
      const bool with_gamma = gamma != "-";
      r.type = model == "TN93" ? (with_gamma ? 9 : 8) : 7;
      r.gamma = with_gamma ? std::stof(gamma) : 1.0f;
      --r.i;
      --r.j;
      rows.push_back(r);
    }
  }
};

TEST_F(PeerDistances, AgreeWithApe) {
  ASSERT_EQ(otus.size(), 8u);
  ASSERT_EQ(rows.size(), 3u * 28u);
  vartest::load(otus);
  fen::ExcludeSites = 1;
  for (const Row& r : rows) {
    fen::DistanceType = static_cast<int16_t>(r.type);
    fen::Gamma = r.gamma;
    fen::Const = 0.75f;
    ASSERT_EQ(fen::fill_distances(), 0);
    const std::string what =
        "type " + std::to_string(r.type) + " " + std::to_string(r.i) + "," + std::to_string(r.j);
    EXPECT_NEAR(fen::d[r.i][r.j], r.distance, 2e-7 * r.distance) << what;
    EXPECT_NEAR(fen::covariance(r.i, r.j, r.i, r.j), r.variance, 1e-9 * r.variance) << what;
  }
}

}  // namespace
