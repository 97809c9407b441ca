#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/variance/branch_sd.h"
#include "analysis/variance/covariance.h"
#include "analysis/variance/covariance_in_memory.h"
#include "platform/platform.h"
#include "tests/analysis/variance_test_data.h"
#include "tests/support/scratch_file_name.h"

namespace {

using vartest::naive_cov;

// Four stored columns (A A G G A / A C A C A / A A A T A / a A - A a) and six
// constant ones, so L = 10. OTU 4 is OTU 0 again.
const std::vector<std::string> kSmall = {"AAAaGGCCTT", "ACAAGGCCTT", "GAA-GGCCTT", "GCTAGGCCTT",
                                         "AAAaGGCCTT"};

// Six OTUs with every kind of difference, a gap and an N.
const std::vector<std::string> kSix = {
    "ACGTACGTACGTAACCGGTTACGTACGTAAGCTTAGCAT", "ACGTACGAACGTAACCGGTTACGTTCGTAAGCTTAGCAT",
    "ACGTGCGTACCTAACCGG-TACGTACGTAAGCTAAGCAT", "ACTTACGTACGTAGCCGGTTACGCACGTAAGNTTAGCAT",
    "ACGTACGTATGTAACCGGTTACGTACGAAAGCTTAGCGT", "GCGTACGTACGTAACCAGTTACGTACGTCAGCTTAGCAT"};

void options(int type) {
  fen::DistanceType = static_cast<int16_t>(type);
  fen::Const = type == 2 ? 1.0f : 0.75f;
  fen::Gamma = 1.0f;
}

class VarianceCovariance : public ::testing::Test {
 protected:
  vartest::Folder dir;
  vxtest::ScratchFileName scratch{(dir.path / "fenlak.tmp").string()};
};

TEST_F(VarianceCovariance, SmallAlignmentWorkedByHand) {
  struct Case {
    int type, i, j, k, l;
    double value;
  };
  // p(01) = 1/10 over all ten columns (OTU 2's gap does not touch this pair);
  // the quartet 0,1,2,3 loses column 3: L' = 9, p(01) = 1/9, p(23) = 2/9, p(01,23) = 1/9.
  const Case cases[] = {
      {1, 0, 1, 0, 1, (0.1 - 0.01) / 10},                    // 0.009
      {1, 0, 1, 2, 3, (1.0 / 9 - 2.0 / 81) / 9},             // 7/729
      {2, 0, 1, 0, 1, 0.009 / (0.9 * 0.9)},                  // 1/90
      {2, 0, 1, 2, 3, 1.0 / 72},                             // (7/729) / ((8/9)(7/9))
      {3, 0, 1, 0, 1, 0.009 / ((13.0 / 15) * (13.0 / 15))},  // 1 - 0.1/0.75 = 13/15
      {3, 0, 1, 2, 3, 7.0 / 437},                            // (7/729) / ((23/27)(19/27))
      {5, 0, 1, 0, 1, 0.009 / std::pow(0.9, 4)},             // a = 1: exponent 2 on each factor
      {5, 0, 1, 2, 3, 567.0 / 28224},                        // (7/81) / (9 (8/9)^2 (7/9)^2)
      // Kimura, pair 0,1: P = 0, Q = 0.1, B = 1/1.8 + 1/1.6 = 85/72.
      {4, 0, 1, 0, 1, (85.0 / 72) * (85.0 / 72) * 0.009},
      // Pairs 0,2 and 0,3 over L' = 9: P1 = 1/9, Q1 = 0; P2 = 1/9, Q2 = 2/9; PP = 1/9;
      // A1 = 9/7, A2 = 9/5, B2 = 9/5: (8/35 - 2/35) / 9.
      {4, 0, 2, 0, 3, 2.0 / 105},
  };
  vartest::load(kSmall);
  for (const Case& c : cases) {
    options(c.type);
    EXPECT_NEAR(fen::covariance(c.i, c.j, c.k, c.l), c.value, 1e-12)
        << "type " << c.type << " (" << c.i << c.j << "," << c.k << c.l << ")";
  }
}

TEST_F(VarianceCovariance, EveryQuartetAgreesWithTheFormulas) {
  vartest::load(kSix);
  const int n = 6;
  for (int type = 1; type <= 5; ++type) {
    for (float gamma : {1.0f, 0.5f}) {
      if (type != 5 && gamma != 1.0f) continue;
      options(type);
      fen::Gamma = gamma;
      for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
          for (int k = 0; k < n; ++k)
            for (int l = k + 1; l < n; ++l) {
              double want = naive_cov(kSix, type, fen::Const, gamma, i, j, k, l);
              double got = fen::covariance(i, j, k, l);
              ASSERT_NEAR(got, want, 1e-9 * std::fabs(want) + 1e-15)
                  << "type " << type << " " << i << j << k << l;
              // Symmetric in i, j and in k, l.
              EXPECT_DOUBLE_EQ(fen::covariance(j, i, l, k), got);
            }
    }
  }
  options(10);  // no such correction
  EXPECT_EQ(fen::covariance(0, 1, 0, 1), 0.0);
}

// The newer corrections' covariances from their derivatives, against the
// delta method with derivatives by central differences of the formulas,
// over the sites each quartet can use (kSix has a gap and an N).
TEST_F(VarianceCovariance, NewerCorrectionsAgreeWithTheFormulas) {
  vartest::load(kSix);
  const int n = 6;
  for (int type = 6; type <= 9; ++type) {
    for (float gamma : {0.5f, 2.0f}) {
      if (type == 8 && gamma != 0.5f) continue;
      options(type);
      fen::Gamma = gamma;
      for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
          for (int k = 0; k < n; ++k)
            for (int l = k + 1; l < n; ++l) {
              double want = vartest::naive_cov_derivatives(kSix, type, gamma, i, j, k, l);
              double got = fen::covariance(i, j, k, l);
              ASSERT_NEAR(got, want, 1e-6 * std::fabs(want) + 1e-12)
                  << "type " << type << " a " << gamma << " " << i << j << k << l;
              EXPECT_DOUBLE_EQ(fen::covariance(j, i, l, k), got);
              EXPECT_DOUBLE_EQ(fen::covariance(k, l, i, j), got);
            }
    }
  }
}

TEST_F(VarianceCovariance, IdenticalSequencesHaveNoVariance) {
  vartest::load(kSmall);
  for (int type = 1; type <= 5; ++type) {
    options(type);
    EXPECT_EQ(fen::covariance(0, 4, 0, 4), 0.0) << type;
    EXPECT_EQ(fen::covariance(0, 4, 1, 3), 0.0) << type;
    EXPECT_EQ(fen::covariance(2, 3, 4, 0), 0.0) << type;
  }
}

// Full matrix: each pair in pair order, then every pair at or after it.
TEST_F(VarianceCovariance, ScratchFileLayout) {
  vartest::load(kSix);
  options(4);
  fen::VarType = 2;
  ASSERT_EQ(fen::save_covariance(), 1);
  const std::string bytes = vxtest::read_file(fen::covariance_file);
  const int M = 15;
  ASSERT_EQ(bytes.size(), 4u * M * (M + 1) / 2);  // 120 values
  std::vector<std::pair<int, int>> order;
  for (int i = 0; i < 6; ++i)
    for (int j = i + 1; j < 6; ++j) order.push_back({i, j});
  size_t at = 0;
  for (int a = 0; a < M; ++a)
    for (int b = a; b < M; ++b, ++at) {
      float want = static_cast<float>(naive_cov(kSix, 4, 0.75, 1.0, order[a].first, order[a].second,
                                                order[b].first, order[b].second));
      EXPECT_FLOAT_EQ(vartest::le_float(bytes, at), want) << "value " << at;
    }
  // Position 0 is Var(d(0,1)), position 1 Cov(d(0,1), d(0,2)); the (0,2) group starts at 15.
  EXPECT_FLOAT_EQ(vartest::le_float(bytes, 1),
                  static_cast<float>(naive_cov(kSix, 4, 0.75, 1, 0, 1, 0, 2)));
  EXPECT_FLOAT_EQ(vartest::le_float(bytes, 15),
                  static_cast<float>(naive_cov(kSix, 4, 0.75, 1, 0, 2, 0, 2)));

  // Rough variances: M values, the variances in pair order.
  fen::VarType = 1;
  ASSERT_EQ(fen::save_covariance(), 1);
  const std::string rough = vxtest::read_file(fen::covariance_file);
  ASSERT_EQ(rough.size(), 4u * M);
  for (int a = 0; a < M; ++a) {
    auto [i, j] = order[a];
    EXPECT_FLOAT_EQ(vartest::le_float(rough, a),
                    static_cast<float>(naive_cov(kSix, 4, 0.75, 1, i, j, i, j)));
  }

  // Nothing is written for on-demand covariances or none at all.
  for (int16_t v : {3, 4}) {
    fen::VarType = v;
    std::remove(fen::covariance_file.c_str());
    EXPECT_EQ(fen::save_covariance(), 1);
    EXPECT_FALSE(vartest::fs::exists(fen::covariance_file));
  }
}

// "fenlak.tmp" goes to the current directory and is read back from there.
TEST_F(VarianceCovariance, DefaultNameIsInTheCurrentDirectory) {
  EXPECT_EQ(scratch.saved(), "fenlak.tmp");
  vartest::load(kSix);
  options(1);
  fen::VarType = 1;
  fen::l_y[0][1] = 1.0f;
  const auto before = vartest::fs::current_path();
  vartest::Folder other;
  vartest::fs::current_path(dir.path);
  fen::covariance_file = scratch.saved();
  const int saved = fen::save_covariance();
  vartest::fs::current_path(other.path);
  double sum = 0;
  const int read = fen::variance_from_file(sum);
  vartest::fs::current_path(before);
  EXPECT_EQ(saved, 1);
  EXPECT_TRUE(vartest::fs::exists(dir.path / "fenlak.tmp"));
  EXPECT_FALSE(vartest::fs::exists(other.path / "fenlak.tmp"));
  EXPECT_EQ(read, 1);
  EXPECT_NEAR(sum, naive_cov(kSix, 1, 0.75, 1, 0, 1, 0, 1), 1e-9);
}

// The quadratic form from the file against one worked out here.
TEST_F(VarianceCovariance, QuadraticFormFromTheFile) {
  vartest::load(kSix);
  options(3);
  std::vector<std::pair<int, int>> order;
  for (int i = 0; i < 6; ++i)
    for (int j = i + 1; j < 6; ++j) order.push_back({i, j});
  // Some coefficients zero, some negative.
  std::vector<float> c = {0.5f, 0, -0.25f, 0.125f, 0, 0.75f, 0, 0, -0.5f, 1, 0, 0.25f, 0, -1, 0.5f};
  for (size_t a = 0; a < order.size(); ++a) fen::l_y[order[a].first][order[a].second] = c[a];
  double full = 0, diagonal = 0;
  for (size_t a = 0; a < order.size(); ++a)
    for (size_t b = 0; b < order.size(); ++b) {
      double v = naive_cov(kSix, 3, 0.75, 1, order[a].first, order[a].second, order[b].first,
                           order[b].second);
      full += c[a] * c[b] * v;
      if (a == b) diagonal += c[a] * c[a] * v;
    }
  double sum = -1;
  fen::VarType = 2;
  ASSERT_EQ(fen::save_covariance(), 1);
  ASSERT_EQ(fen::variance_from_file(sum), 1);
  EXPECT_NEAR(sum, full, 1e-6 * full);
  fen::VarType = 1;
  ASSERT_EQ(fen::save_covariance(), 1);
  ASSERT_EQ(fen::variance_from_file(sum), 1);
  EXPECT_NEAR(sum, diagonal, 1e-6 * diagonal);
}

// Esc between rows of the covariance file: no file, the earlier one kept.
TEST_F(VarianceCovariance, InterruptedScratchFileLeavesTheOldOne) {
  vartest::load(kSix);
  options(3);
  fen::VarType = 1;
  ASSERT_EQ(fen::save_covariance(), 1);
  const std::string before = vxtest::read_file(fen::covariance_file);
  fen::VarType = 2;
  ASSERT_TRUE(plat::init_script("!Esc y"));
  EXPECT_EQ(fen::save_covariance(), 0);
  EXPECT_EQ(vxtest::read_file(fen::covariance_file), before);
  double sum = 0;
  EXPECT_EQ(fen::variance_from_file(sum), 0);  // not this job's file
  std::size_t files = 0;
  for (auto it = vartest::fs::directory_iterator(dir.path); it != decltype(it)(); ++it) ++files;
  EXPECT_EQ(files, 1u);  // no temporary left behind
}

// The reset between runs forgets the scratch file: a run never reads the
// one an earlier run left, though it fits the same data and options.
TEST_F(VarianceCovariance, ScratchFileOfAnEarlierRunIsNotRead) {
  vartest::load(kSix);
  options(3);
  fen::VarType = 1;
  ASSERT_EQ(fen::save_covariance(), 1);
  vartest::load(kSix);
  options(3);
  fen::VarType = 1;
  double sum = 0;
  EXPECT_EQ(fen::variance_from_file(sum), 0);
}

// A full file larger than the free space of its folder is not begun: the
// sizes are told and rough variances offered (declined here).
TEST_F(VarianceCovariance, FullFileThatCannotFitIsNotBegun) {
  fen::reset_analysis_state();
  fen::number_of_OTU = 20000;  // 8e16 bytes: no disk has room
  fen::VarType = 2;
  ASSERT_TRUE(plat::init_script("Enter n"));
  EXPECT_EQ(fen::save_covariance(), 0);
  EXPECT_FALSE(plat::key_waiting());  // both the message and the question took their key
  EXPECT_EQ(fen::VarType, 2);
  EXPECT_FALSE(vartest::fs::exists(fen::covariance_file));
}

// Yes to the offer: the rough file is written in place of the full one.
TEST_F(VarianceCovariance, NoRoomForTheFullFileTakesRoughVariancesOnYes) {
  vartest::load(kSix);
  options(3);
  double diagonal = 0;
  for (int i = 0; i < 6; ++i)
    for (int j = i + 1; j < 6; ++j) {
      fen::l_y[i][j] = 0.5f;
      diagonal += 0.25 * naive_cov(kSix, 3, 0.75, 1, i, j, i, j);
    }
  fen::VarType = 2;
  plat::fake_free_bytes(100);  // the full file needs 15 * 16 / 2 floats: 480 bytes
  ASSERT_TRUE(plat::init_script("Enter y"));
  const int saved = fen::save_covariance();
  plat::fake_free_bytes(-2);
  ASSERT_EQ(saved, 1);
  EXPECT_FALSE(plat::key_waiting());
  EXPECT_EQ(fen::VarType, 1);
  EXPECT_EQ(vartest::fs::file_size(fen::covariance_file), 15u * 4);
  double sum = 0;
  ASSERT_EQ(fen::variance_from_file(sum), 1);
  EXPECT_NEAR(sum, diagonal, 1e-6 * diagonal);
}

// A value no writer gives (NaN, infinite, a negative variance) makes the
// file as good as missing, read from memory or streamed from the file.
TEST_F(VarianceCovariance, DamagedScratchValuesAreNotUsed) {
  vartest::load(kSix);
  options(3);
  for (int i = 0; i < 6; ++i)
    for (int j = i + 1; j < 6; ++j) fen::l_y[i][j] = 0.5f;
  struct Case {
    int16_t var_type;
    long index;  // in floats; 0 and 15 start rows of the full file (M = 15)
    float value;
  };
  const Case cases[] = {
      {2, 0, -0.01f}, {2, 15, -1.0f}, {2, 3, NAN}, {2, 119, INFINITY}, {1, 7, -0.01f}, {1, 14, NAN},
  };
  for (const Case& c : cases) {
    fen::VarType = c.var_type;
    ASSERT_EQ(fen::save_covariance(), 1);
    double sum = 0;
    ASSERT_EQ(fen::variance_from_file(sum), 1);
    std::string bytes = vxtest::read_file(fen::covariance_file);
    uint32_t bits;
    std::memcpy(&bits, &c.value, 4);
    for (int b = 0; b < 4; ++b) bytes[c.index * 4 + b] = static_cast<char>(bits >> (8 * b));
    std::FILE* f = std::fopen(fen::covariance_file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const long values = c.var_type == 2 ? 120 : 15;
    // Read again as the next job would, and streamed without the copy.
    fen::hold_covariance(fen::covariance_file, c.var_type, 6, values);
    EXPECT_EQ(fen::variance_from_file(sum), 0) << c.var_type << " at " << c.index;
    fen::drop_covariance();
    EXPECT_EQ(fen::variance_from_file(sum), 0) << c.var_type << " at " << c.index;
  }
  // A negative covariance is a value like any other.
  fen::VarType = 2;
  ASSERT_EQ(fen::save_covariance(), 1);
  std::vector<float> v(120, 0.5f);
  v[1] = -0.25f;
  EXPECT_EQ(fen::scratch_values_fit(v, 2), 1);
  v[15] = -0.25f;
  EXPECT_EQ(fen::scratch_values_fit(v, 2), 0);
}

// A file that is missing, cut short, of another mode, or could not be
// written is never read.
TEST_F(VarianceCovariance, UnusableScratchFileIsReported) {
  vartest::load(kSix);
  options(3);
  fen::l_y[0][1] = 1.0f;
  double sum = 0;
  fen::VarType = 2;
  ASSERT_EQ(fen::save_covariance(), 1);
  ASSERT_EQ(fen::variance_from_file(sum), 1);

  vartest::fs::resize_file(fen::covariance_file, 4 * 119);
  EXPECT_EQ(fen::variance_from_file(sum), 0);
  EXPECT_EQ(sum, 0.0);
  EXPECT_EQ(fen::get_length_and_sd(), 0);

  ASSERT_EQ(fen::save_covariance(), 1);
  vartest::fs::remove(fen::covariance_file);
  EXPECT_EQ(fen::variance_from_file(sum), 0);

  // Written for the full matrix, asked for rough variances: not this job's file.
  ASSERT_EQ(fen::save_covariance(), 1);
  fen::VarType = 1;
  EXPECT_EQ(fen::variance_from_file(sum), 0);

  // A failed save leaves nothing usable behind, not even the old file.
  fen::VarType = 2;
  ASSERT_EQ(fen::save_covariance(), 1);
  const std::string good = fen::covariance_file;
  fen::covariance_file = (dir.path / "no-such-folder" / "fenlak.tmp").string();
  ASSERT_TRUE(plat::init_script("Enter"));  // acknowledges the warning box
  EXPECT_EQ(fen::save_covariance(), 0);
  fen::covariance_file = good;
  EXPECT_EQ(fen::variance_from_file(sum), 0);
}

// Pairs at saturation (p >= 0.75 under Jukes-Cantor) or without a comparable
// site get finite values in the file and make every combination that uses
// them not estimable.
TEST_F(VarianceCovariance, SaturatedPairsNeverReachTheFileAsInfinity) {
  const std::vector<std::string> x = {"ACGTACGT", "ACGAACGT", "ACTTACGA", "CATGCATG", "--------"};
  vartest::load(x);
  // The reader would not keep an all-gap row like this; the pairs of OTU 4
  // simply have nothing to compare.
  options(3);
  fen::VarType = 2;
  ASSERT_EQ(fen::save_covariance(), 1);
  const std::string bytes = vxtest::read_file(fen::covariance_file);
  ASSERT_EQ(bytes.size(), 4u * 55);
  for (size_t v = 0; v < 55; ++v) EXPECT_TRUE(std::isfinite(vartest::le_float(bytes, v))) << v;

  // fen::saturated is all zero here: what the writer found is enough.
  fen::l_y[0][3] = 0.5f;  // p(0,3) = 1
  EXPECT_EQ(fen::weight_on_saturated_pair(), 1);
  fen::l_y[0][3] = 0;
  fen::l_y[1][4] = 0.5f;  // nothing to compare
  EXPECT_EQ(fen::weight_on_saturated_pair(), 1);
  fen::l_y[1][4] = 0;
  fen::l_y[0][1] = 0.5f;
  fen::l_y[0][2] = -0.25f;
  EXPECT_EQ(fen::weight_on_saturated_pair(), 0);
  EXPECT_EQ(fen::get_length_and_sd(), 1);
  EXPECT_GT(fen::sd_length, 0.0f);

  // A pair flagged by the distance estimator counts the same.
  fen::saturated[0][1] = fen::saturated[1][0] = 1;
  EXPECT_EQ(fen::weight_on_saturated_pair(), 1);
  EXPECT_EQ(fen::get_length_and_sd(), 2);
  EXPECT_EQ(fen::sd_length, 0.0f);
  EXPECT_EQ(fen::covariance(0, 3, 0, 3), 0.0);
}

// The newer corrections saturate as the older ones do: distance 1.0 and the
// flag, and nothing but finite values in the file, full or rough.
TEST_F(VarianceCovariance, NewerCorrectionsSaturateLikeTheOthers) {
  // p(0,3) = 1; the pairs of OTU 4 have nothing to compare.
  const std::vector<std::string> x = {"ACGTACGT", "ACGAACGT", "ACTTACGA", "CATGCATG", "--------"};
  for (int type = 6; type <= 9; ++type) {
    vartest::load(x);
    options(type);
    fen::Gamma = 0.5f;
    EXPECT_GE(fen::fill_distances(), 5) << type;  // (0,3) and the four pairs of OTU 4
    EXPECT_EQ(fen::d[0][3], 1.0f) << type;
    EXPECT_EQ(fen::saturated[0][3], 1) << type;
    EXPECT_EQ(fen::saturated[0][1], 0) << type;
    for (int16_t var_type : {1, 2}) {
      fen::VarType = var_type;
      ASSERT_EQ(fen::save_covariance(), 1);
      const std::string bytes = vxtest::read_file(fen::covariance_file);
      ASSERT_EQ(bytes.size(), 4u * (var_type == 2 ? 55 : 10));
      for (size_t v = 0; v < bytes.size() / 4; ++v)
        EXPECT_TRUE(std::isfinite(vartest::le_float(bytes, v))) << type << " " << v;
    }
    fen::l_y[0][3] = 0.5f;
    EXPECT_EQ(fen::weight_on_saturated_pair(), 1) << type;
    fen::l_y[0][3] = 0;
  }
}

}  // namespace
