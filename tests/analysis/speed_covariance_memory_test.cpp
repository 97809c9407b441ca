// The quadratic form c'Vc summed from the scratch file held in memory is
// the one summed from the file, to the last bit.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/trees/fast_neighbor_joining.h"
#include "analysis/trees/neighbor_joining.h"
#include "analysis/variance/branch_sd.h"
#include "analysis/variance/covariance.h"
#include "analysis/variance/covariance_in_memory.h"
#include "platform/thread_pool.h"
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

// A report's standard errors from the held file, block by block on the
// pool, are those of one branch after the other: every Le and Sd, and the
// state the report leaves (the last branch's coefficients, length and
// error), with a sequence far from the others so that some pairs have no
// variance.
TEST_F(SpeedCovarianceMemory, ReportErrorsOnAnyNumberOfThreads) {
  const int all = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  std::mt19937 rng(12);
  for (int n : {5, 23, 40}) {
    std::vector<std::string> otus = random_alignment(n, 120, rng);
    std::uniform_int_distribution<int> base(0, 3);
    for (char& c : otus[1]) c = "ACGT"[base(rng)];
    vartest::load(otus);
    DistanceType = 3;
    Const = 0.75f;
    fill_distances();
    grab_NJ();
    fast_NJ_tree();
    free_NJ();
    VarType = 2;
    ASSERT_EQ(save_covariance(), 1);
    ASSERT_EQ(covariance_held(2, number_of_OTU, covariance_values_needed()), 1);
    struct Left {
      std::vector<float> Le, Sd;
      FMatrix l_y;
      float length, sd_length;
      int status;
    };
    auto report = [](int threads) {
      plat::set_thread_count(threads);
      Left r;
      r.status = l_and_sdl_from_file();
      r.Le = Le;
      r.Sd = Sd;
      r.l_y = l_y;
      r.length = length;
      r.sd_length = sd_length;
      plat::set_thread_count(0);
      return r;
    };
    const Left one = report(1);
    ASSERT_EQ(one.status, 1) << n;
    for (int threads : {2, all}) {
      const Left many = report(threads);
      EXPECT_EQ(many.status, one.status) << n << " OTUs, " << threads << " threads";
      EXPECT_EQ(std::memcmp(many.Le.data(), one.Le.data(), one.Le.size() * sizeof(float)), 0);
      ASSERT_EQ(many.Sd.size(), one.Sd.size());
      for (std::size_t b = 0; b < one.Sd.size(); ++b)
        EXPECT_EQ(std::memcmp(&many.Sd[b], &one.Sd[b], sizeof(float)), 0)
            << n << " OTUs, " << threads << " threads, branch " << b << ": " << many.Sd[b] << " vs "
            << one.Sd[b];
      EXPECT_TRUE(many.l_y == one.l_y) << n;
      EXPECT_EQ(many.length, one.length) << n;
      EXPECT_EQ(many.sd_length, one.sd_length) << n;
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
