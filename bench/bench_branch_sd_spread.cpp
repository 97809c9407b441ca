// Whether the standard errors of branch lengths are right under the newer
// corrections, by a check that needs no formula: 200 alignments evolved on
// one tree (fixed seed), each analysed as job 1 does it (distances, the NJ
// tree, the full covariance file, least-squares lengths and their standard
// errors). For every branch the mean reported standard error is set against
// the spread of its length over the replicates; each must be within 15 %.
// Exit status 0 when every branch of every correction passes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/correction_names.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/trees/canonical_topology.h"
#include "analysis/trees/fast_neighbor_joining.h"
#include "analysis/trees/neighbor_joining.h"
#include "analysis/variance/branch_sd.h"
#include "analysis/variance/covariance.h"
#include "tests/analysis/variance_test_data.h"

namespace {

constexpr int kOtus = 8, kSites = 1000, kReplicates = 200;
constexpr double kShape = 0.5, kTolerance = 0.15;

// ((((0,1),2),3),(4,5),(6,7)) with its 13 branches, all longer than 0.01.
const std::vector<vartest::SimEdge> kTree = {
    {8, 0, 0.05},   {8, 1, 0.08},   {9, 8, 0.04},  {9, 2, 0.10},  {10, 9, 0.03},
    {10, 3, 0.12},  {11, 4, 0.06},  {11, 5, 0.04}, {12, 6, 0.09}, {12, 7, 0.03},
    {13, 10, 0.05}, {13, 11, 0.05}, {13, 12, 0.06}};

struct Case {
  int type;
  vartest::SimModel model;
};

// Each correction on data of its own model: JC69 and K2P with equal base
// frequencies, Tamura-Nei with unequal ones and two transition rates.
const Case kCases[] = {
    {6, {{0.25, 0.25, 0.25, 0.25}, 1.0, 1.0, kShape}},
    {7, {{0.25, 0.25, 0.25, 0.25}, 3.0, 3.0, kShape}},
    {8, {{0.34, 0.16, 0.21, 0.29}, 4.0, 2.0, 0.0}},
    {9, {{0.34, 0.16, 0.21, 0.29}, 4.0, 2.0, kShape}},
};

// The OTUs on the side of a split away from OTU 0.
uint32_t normal_split(uint32_t side) {
  const uint32_t all = (1u << kOtus) - 1;
  return (side & 1u) ? all & ~side : side;
}

uint32_t leaves_below(int node) {
  if (node < kOtus) return 1u << node;
  uint32_t m = 0;
  for (const vartest::SimEdge& e : kTree)
    if (e.parent == node) m |= leaves_below(e.child);
  return m;
}

// An external branch's row gives its OTU code 1 and the two groups at its
// inner end 2 and 3; an interior row has 1, 2 at one end and 3, 4 at the other.
uint32_t row_split(int b) {
  uint32_t side = 0;
  for (int i = 0; i < kOtus; ++i)
    if (b < kOtus ? fen::branch[b][i] == 1 : fen::branch[b][i] >= 3) side |= 1u << i;
  return normal_split(side);
}

struct Tally {
  double sum = 0, sum_sq = 0, se = 0;
};

// One correction: 0 every branch within the tolerance, 1 not.
int check(const Case& c, const std::string& scratch) {
  std::mt19937 rng(1812);
  std::vector<uint32_t> splits;
  for (const vartest::SimEdge& e : kTree) splits.push_back(normal_split(leaves_below(e.child)));
  std::vector<Tally> tally(kTree.size());
  int used = 0, other_tree = 0;
  for (int rep = 0; rep < kReplicates; ++rep) {
    vartest::load(vartest::evolve_on_tree(kTree, kOtus, kSites, c.model, rng));
    fen::covariance_file = scratch;
    fen::DistanceType = static_cast<int16_t>(c.type);
    fen::Gamma = static_cast<float>(kShape);
    fen::Const = 0.75f;
    fen::VarType = 2;
    fen::fill_distances();
    fen::grab_NJ();
    fen::fast_NJ_tree();
    fen::free_NJ();
    fen::fill_distances();  // the construction overwrote d
    std::vector<int> edge_of(2 * kOtus - 3, -1);
    bool same = true;
    for (int b = 0; b < 2 * kOtus - 3; ++b) {
      for (size_t k = 0; k < splits.size(); ++k)
        if (splits[k] == row_split(b)) edge_of[b] = static_cast<int>(k);
      same = same && edge_of[b] >= 0;
    }
    if (!same) {
      ++other_tree;
      continue;
    }
    if (fen::save_covariance() != 1) return 1;
    fen::Le = fen::f_vector(2 * kOtus - 3);
    fen::Sd = fen::f_vector(2 * kOtus - 3);
    if (fen::l_and_sdl_from_file() != 1) return 1;
    for (int b = 0; b < 2 * kOtus - 3; ++b) {
      Tally& t = tally[static_cast<size_t>(edge_of[b])];
      t.sum += fen::Le[b];
      t.sum_sq += static_cast<double>(fen::Le[b]) * fen::Le[b];
      t.se += fen::Sd[b];
    }
    ++used;
  }
  std::printf("%s: %d replicates used, %d with another NJ tree\n",
              fen::correction_name(c.type)->short_name, used, other_tree);
  std::printf("  branch  true    mean    spread   mean s.e.  s.e./spread\n");
  int bad = 0;
  for (size_t k = 0; k < kTree.size(); ++k) {
    const Tally& t = tally[k];
    const double mean = t.sum / used;
    const double spread = std::sqrt((t.sum_sq - used * mean * mean) / (used - 1));
    const double se = t.se / used;
    const double ratio = se / spread;
    const bool counts = kTree[k].length > 0.01;
    const bool ok = !counts || std::fabs(ratio - 1.0) <= kTolerance;
    bad += !ok;
    std::printf("  %2d-%-2d   %.3f   %.4f  %.5f  %.5f    %.3f%s\n", kTree[k].parent + 1,
                kTree[k].child + 1, kTree[k].length, mean, spread, se, ratio, ok ? "" : "  FAIL");
  }
  return bad == 0 && used > kReplicates / 2 ? 0 : 1;
}

}  // namespace

int main() {
  const std::string scratch =
      (std::filesystem::temp_directory_path() / "bench_branch_sd_spread.tmp").string();
  int status = 0;
  for (const Case& c : kCases) status |= check(c, scratch);
  std::remove(scratch.c_str());
  std::printf(status == 0 ? "every branch within 15 %%\n" : "some branch off by more than 15 %%\n");
  return status;
}
