// The quadratic form c'Vc summed from the scratch file held in memory is
// the one summed from the file, to the last bit.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/variance/covariance.h"
#include "analysis/variance/covariance_in_memory.h"
#include "tests/analysis/variance_test_data.h"
#include "tests/support/scratch_file_name.h"

namespace fen {
namespace {

std::vector<std::string> random_alignment(int n, int L, std::mt19937& rng) {
  std::uniform_int_distribution<int> base(0, 3), change(0, 9);
  std::string root;
  for (int s = 0; s < L; ++s) root += "ACGT"[base(rng)];
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string x = root;
    for (char& c : x)
      if (change(rng) < 3) c = "ACGT"[base(rng)];
    out.push_back(x);
  }
  return out;
}

// Random coefficients in the upper triangle of l_y; some whole rows of
// pairs 0 (the file path skips those) and some single zeros.
void random_coefficients(std::mt19937& rng) {
  const int n = number_of_OTU;
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 9);
  for (int i = 0; i < n; ++i) {
    const bool empty_row = pick(rng) == 0;
    for (int j = i + 1; j < n; ++j) l_y[i][j] = empty_row || pick(rng) == 0 ? 0.0f : u(rng);
  }
}

class SpeedCovarianceMemory : public ::testing::Test {
 protected:
  vartest::Folder dir;
  vxtest::ScratchFileName scratch{(dir.path / "fenlak.tmp").string()};
  void TearDown() override { drop_covariance(); }
};

TEST_F(SpeedCovarianceMemory, SameSumAsTheFileForBothModes) {
  std::mt19937 rng(31);
  for (int n : {4, 7, 12, 20}) {
    vartest::load(random_alignment(n, 150, rng));
    DistanceType = 3;
    Const = 0.75f;
    for (int16_t mode : {int16_t{2}, int16_t{1}}) {
      VarType = mode;
      ASSERT_EQ(save_covariance(), 1);
      ASSERT_EQ(hold_covariance(covariance_file, mode, number_of_OTU, covariance_values_needed()),
                1);
      for (int rep = 0; rep < 20; ++rep) {
        random_coefficients(rng);
        double from_file = -1, from_memory = -1;
        ASSERT_EQ(variance_from_file(from_file), 1);
        ASSERT_EQ(variance_from_memory(from_memory), 1);
        EXPECT_EQ(from_memory, from_file) << "n = " << n << " VarType " << mode << " rep " << rep;
      }
    }
  }
}

// The plain form: every term of the file in its order, zeros included.
double every_term(const std::vector<double>& c, const std::vector<float>& v) {
  const long m = static_cast<long>(c.size());
  const float* row = v.data();
  double s = 0.0;
  for (long a = 0; a < m; ++a) {
    s += c[a] * c[a] * row[0];
    for (long b = a + 1; b < m; ++b) s += c[a] * c[b] * row[b - a] * 2.0;
    row += m - a;
  }
  return s;
}

// Skipping the zero coefficients leaves every bit of the sum: negative
// covariances, coefficients of -0, none or one nonzero, and the densities
// of real candidates (about 40 % of the pairs) down to a few.
TEST(SpeedCovarianceForm, NonzeroTermsGiveTheSumOfEveryTerm) {
  struct Case {
    int pairs;
    double nonzero;  // share of nonzero coefficients
    bool negative_zeros;
  };
  const Case kCases[] = {{1, 1.0, false},   {3, 0.0, true},     {10, 0.0, false},
                         {45, 0.4, true},   {300, 0.4, false},  {300, 0.02, true},
                         {300, 1.0, false}, {1225, 0.38, true}, {1225, 0.9, false}};
  std::mt19937 rng(5);
  for (const Case& k : kCases) {
    const long m = k.pairs;
    std::vector<float> v;
    std::uniform_real_distribution<float> cov(-2.0f, 2.0f), var(0.0f, 3.0f), coef(-1.5f, 1.5f);
    for (long a = 0; a < m; ++a) {
      v.push_back(var(rng));
      for (long b = a + 1; b < m; ++b) v.push_back(cov(rng));
    }
    std::bernoulli_distribution keep(k.nonzero), minus(0.5);
    for (int rep = 0; rep < 8; ++rep) {
      std::vector<double> c(static_cast<std::size_t>(m));
      PairCoefficients nz;
      for (long a = 0; a < m; ++a) {
        const float x = keep(rng) ? coef(rng) : (k.negative_zeros && minus(rng) ? -0.0f : 0.0f);
        c[a] = x;
        if (x != 0.0f) {
          nz.pair.push_back(static_cast<int32_t>(a));
          nz.value.push_back(x);
        }
      }
      // One nonzero coefficient somewhere in the middle.
      if (rep == 7 && k.nonzero == 0.0) {
        c[m / 2] = 0.75;
        nz.pair = {static_cast<int32_t>(m / 2)};
        nz.value = {0.75};
      }
      const double plain = every_term(c, v), sparse = full_form(nz, v.data(), m);
      EXPECT_EQ(std::memcmp(&plain, &sparse, sizeof plain), 0)
          << m << " pairs, " << nz.pair.size() << " nonzero: " << plain << " vs " << sparse;
    }
  }
}

// Only the values of this job's mode and size are used; anything else
// leaves the caller to the file.
TEST_F(SpeedCovarianceMemory, HeldValuesServeOnlyTheirOwnJob) {
  std::mt19937 rng(8);
  vartest::load(random_alignment(6, 80, rng));
  DistanceType = 1;
  VarType = 2;
  ASSERT_EQ(save_covariance(), 1);
  const long values = covariance_values_needed();
  ASSERT_EQ(hold_covariance(covariance_file, 2, number_of_OTU, values), 1);
  random_coefficients(rng);
  double sum = -1;
  VarType = 1;  // another mode than the one held
  EXPECT_EQ(variance_from_memory(sum), 0);
  EXPECT_EQ(sum, 0.0);
  VarType = 2;
  EXPECT_EQ(variance_from_memory(sum), 1);
  drop_covariance();
  EXPECT_EQ(variance_from_memory(sum), 0);

  // A file cut short or lost fails from memory as it fails when read.
  ASSERT_EQ(hold_covariance(covariance_file, 2, number_of_OTU, values), 1);
  vartest::fs::resize_file(covariance_file, 4 * (values - 1));
  EXPECT_EQ(variance_from_memory(sum), 0);
  EXPECT_EQ(sum, 0.0);
  ASSERT_EQ(save_covariance(), 1);
  ASSERT_EQ(hold_covariance(covariance_file, 2, number_of_OTU, values), 1);
  vartest::fs::remove(covariance_file);
  EXPECT_EQ(variance_from_memory(sum), 0);
  ASSERT_EQ(save_covariance(), 1);

  // Modes without a file, a file shorter than its size, a missing file, and
  // more values than a quarter of the memory can hold are not held.
  EXPECT_EQ(hold_covariance(covariance_file, 3, number_of_OTU, values), 0);
  EXPECT_EQ(hold_covariance(covariance_file, 2, number_of_OTU, values + 1), 0);
  EXPECT_EQ(hold_covariance((dir.path / "missing.tmp").string(), 2, number_of_OTU, values), 0);
  EXPECT_EQ(hold_covariance(covariance_file, 2, number_of_OTU, covariance_memory_limit() / 4 + 1),
            0);
  EXPECT_EQ(covariance_held(2, number_of_OTU, values), 0);
  EXPECT_GT(covariance_memory_limit(), 0);
}

}  // namespace
}  // namespace fen
