// The sums of an adoption and of a confirmation spread over the threads
// against the same sums made one branch after another with calculate_l:
// bit for bit, on 1, 2, 3 and all threads.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/search/difference_coefficients.h"
#include "analysis/search/neighbourhoods.h"
#include "analysis/trees/least_squares.h"
#include "analysis/variance/branch_sd.h"
#include "platform/thread_pool.h"
#include "tests/analysis/search_support.h"

namespace fen {
namespace {

std::vector<int> thread_counts() {
  return {1, 2, 3, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))};
}

struct Restore {
  ~Restore() { plat::set_thread_count(0); }
};

void start(int n, std::mt19937& rng, double noise) {
  reset_analysis_state();
  number_of_OTU = static_cast<int16_t>(n);
  allocate();
  const searchtest::Edges tree = searchtest::random_tree(n, rng);
  searchtest::put_d(searchtest::noisy_distances(n, tree, rng, noise));
  searchtest::put_tree(n, tree, static_cast<unsigned>(rng()));
}

std::vector<float> triangle(bool lower) {
  const int n = number_of_OTU;
  std::vector<float> out;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) out.push_back(lower ? l_y[j][i] : l_y[i][j]);
  return out;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The S coefficients of the tree in branch, one branch after another.
std::vector<float> plain_S_coefficients() {
  const int n = number_of_OTU;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) l_y[i][j] = 0.0f;
  ComputeBranches = 0;
  for (int b = 0; b < 2 * n - 3; ++b) calculate_l(b);
  return triangle(false);
}

// Each branch's length, its coefficients in l_y, summed pair by pair.
std::vector<float> plain_lengths() {
  const int n = number_of_OTU;
  std::vector<float> out;
  ComputeBranches = 1;
  for (int b = 0; b < 2 * n - 3; ++b) {
    calculate_l(b);
    float length = 0.0f;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) length += l_y[i][j] * d[i][j];
    out.push_back(length);
  }
  ComputeBranches = 0;
  return out;
}

TEST(SpeedParallelSums, AdoptionSumsSameBitsOnAnyNumberOfThreads) {
  Restore restore;
  std::mt19937 rng(1224);
  for (int n : {4, 5, 9, 37, 130, 301}) {
    for (double noise : {0.0, 0.3}) {
      start(n, rng, noise);
      const std::vector<float> y = plain_S_coefficients();
      const std::vector<float> lengths = plain_lengths();
      const std::vector<float> last_branch = triangle(false);
      for (int threads : thread_counts()) {
        const std::string what = "n " + std::to_string(n) + ", " + std::to_string(threads) +
                                 " threads, noise " + std::to_string(noise);
        plat::set_thread_count(threads);
        ASSERT_EQ(recompute_y_vector(), 1);
        EXPECT_TRUE(same_bits(triangle(true), y)) << what;
        EXPECT_TRUE(same_bits(triangle(false), std::vector<float>(y.size(), 0.0f))) << what;
        EXPECT_EQ(ComputeBranches, 0);

        VarType = 4;
        ASSERT_EQ(l_and_sdl_from_file(), 1) << what;
        EXPECT_TRUE(same_bits(std::vector<float>(Le.begin(), Le.begin() + 2 * n - 3), lengths))
            << what;
        // The report leaves the last branch's coefficients and length behind.
        EXPECT_TRUE(same_bits(triangle(false), last_branch)) << what;
        EXPECT_EQ(length, lengths.back()) << what;
        EXPECT_EQ(sd_length, 0.0f) << what;
        EXPECT_TRUE(same_bits(triangle(true), y)) << what;
      }
    }
  }
}

// A candidate far from the tree of the lower triangle: its coefficients of
// D by groups on the threads against the plain sums less the lower triangle.
TEST(SpeedParallelSums, CoefficientsOfDSameBitsOnAnyNumberOfThreads) {
  Restore restore;
  std::mt19937 rng(77);
  for (int n : {6, 40, 211}) {
    start(n, rng, 0.2);
    recompute_y_vector();
    // Another tree's codes in branch, the ME tree's S in the lower triangle.
    searchtest::put_tree(n, searchtest::random_tree(n, rng), static_cast<unsigned>(rng()));
    std::vector<float> want = plain_S_coefficients();
    const std::vector<float> lower = triangle(true);
    for (std::size_t k = 0; k < want.size(); ++k) want[k] -= lower[k];
    for (int threads : thread_counts()) {
      plat::set_thread_count(threads);
      for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) l_y[i][j] = -1.0f;
      ASSERT_EQ(coefficients_of_D_by_groups(), 1);
      EXPECT_TRUE(same_bits(triangle(false), want)) << n << " OTUs, " << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace fen
