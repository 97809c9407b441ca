// The search: one candidate evaluation, full distance-2 and distance-4
// passes, and one bootstrap replication.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/search/bootstrap.h"
#include "analysis/search/candidate_evaluation.h"
#include "analysis/search/neighbourhoods.h"
#include "analysis/search/search_control.h"
#include "analysis/trees/least_squares.h"
#include "analysis/trees/neighbor_joining.h"
#include "analysis/variance/covariance.h"
#include "platform/platform.h"
#include "tests/analysis/variance_test_data.h"

namespace {

namespace fs = std::filesystem;

std::string scratch_folder() {
  // The folder is made on the first call and shared by all later ones in the process. mkdtemp
  // writes the final name over the X's in tmpl, hence the writable buffer; if it fails, the
  // system's temporary folder is used itself.
  static std::string dir;
  if (dir.empty()) {
    std::string tmpl = (fs::temp_directory_path() / "fsearch_bench_XXXXXX").string();
    dir = mkdtemp(tmpl.data()) ? tmpl : fs::temp_directory_path().string();
  }
  return dir;
}

// n sequences of L sites evolved along a random tree; only the sites that
// vary are stored, as the reader does.
void load_alignment(int n, int L, unsigned seed) {
  std::mt19937 rng(seed);
  const char bases[] = "ACGT";
  std::uniform_int_distribution<int> base(0, 3);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::string> s(static_cast<size_t>(n));
  s[0].resize(static_cast<size_t>(L));
  for (char& c : s[0]) c = bases[base(rng)];
  for (int i = 1; i < n; ++i) {
    s[i] = s[std::uniform_int_distribution<int>(0, i - 1)(rng)];
    // A redrawn base equals the old one a quarter of the time, so about 3% of the sites really
    // change: some 18 of 600 between a sequence and the one it copies.
    for (char& c : s[i])
      if (u(rng) < 0.04) c = bases[base(rng)];
  }
  vartest::load(s);
  fen::names.clear();
  for (int i = 0; i < n; ++i) fen::names.push_back("otu" + std::to_string(i + 1));
  fen::Imechko = scratch_folder() + "/bench.SET";
  fen::covariance_file = scratch_folder() + "/fenlak.tmp";
  fen::DistanceType = 3;
  fen::Const = 0.75f;
  fen::fill_distances();
}

// The NJ tree of the data as the temporary ME tree (reference in memory).
void adopt_NJ_tree() {
  fen::grab_NJ();
  fen::NJ_tree();
  fen::free_NJ();
  // The distances are made afresh from the sequences after NJ, so nothing the construction did to
  // d reaches recompute_y_vector.
  fen::fill_distances();
  fen::recompute_y_vector();
  fen::number_of_examined_trees = fen::number_of_good_trees = 1;
}

void BM_study_this_tree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int var_type = static_cast<int>(state.range(1));
  plat::init_script("");
  load_alignment(n, 600, 17);
  fen::VarType = static_cast<int16_t>(var_type);
  fen::JobType = var_type == 2 ? 4 : 2;
  fen::SaveTree = 0;  // no reports: the evaluation alone
  fen::Significance = 0.95f;
  // Only VarType 2 needs the covariance file, and it has to be on disk before the first
  // evaluation; any result but 1 ends the benchmark.
  if (var_type == 2 && fen::save_covariance() != 1) {
    state.SkipWithError("scratch file not written");
    return;
  }
  adopt_NJ_tree();
  // The candidate is made once, by rearranging the first inner branch (row n) and repairing its
  // neighbours, so every iteration studies the same tree.
  fen::permutate(n, 1, 3);
  fen::fix_around(n);
  fen::Dt = 2;
  for (auto _ : state) benchmark::DoNotOptimize(fen::study_this_tree());
  std::error_code ec;
  // With VarType 4 this benchmark writes no such file; the error_code form keeps a failed removal
  // from throwing.
  fs::remove(fen::covariance_file, ec);
}

BENCHMARK(BM_study_this_tree)
    ->Args({30, 4})
    ->Args({60, 4})
    ->Args({100, 4})
    ->Args({30, 2})
    ->Args({60, 2})
    ->Args({100, 2})
    ->Unit(benchmark::kMillisecond);

// A complete pass on additive distances of the tree itself: nothing better.
void BM_full_pass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int distance = static_cast<int>(state.range(1));
  plat::init_script("");
  load_alignment(n, 600, 23);
  fen::VarType = 4;
  fen::JobType = 2;
  fen::Save_2_4 = 0;
  adopt_NJ_tree();
  // Path lengths of this tree with positive branch lengths: no neighbour
  // is better, so the pass runs to its end.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> len(0.01f, 0.1f);
  for (auto& row : fen::d) std::fill(row.begin(), row.end(), 0.0f);
  for (int b = 0; b < 2 * n - 3; ++b) {
    const float l = len(rng);
    const auto& row = fen::branch[b];
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        // Rows below n are the branches to single OTUs, which part OTU b from all others. In an
        // inner row, codes 1 and 2 lie on one side and higher codes on the other: OTUs coded 2 and
        // 3 are apart and gain l, those coded 1 and 2 are not. Summed over all 2n - 3 branches,
        // d[i][j] becomes the path length from i to j.
        const bool apart = b < n ? (i == b) != (j == b) : (row[i] <= 2) != (row[j] <= 2);
        if (apart) fen::d[i][j] = fen::d[j][i] = fen::d[i][j] + l;
      }
  }
  // adopt_NJ_tree did this for the distances of the sequences; it has to be repeated now that d
  // holds path lengths.
  fen::recompute_y_vector();
  fen::OnlyMatrix = 1;  // keep these distances
  for (auto _ : state) {
    fen::number_of_examined_trees = 1;
    const int r = distance == 2 ? fen::look_for_dt_2() : fen::look_for_dt_4();
    if (r != 0) state.SkipWithError("a better tree was found");
    benchmark::DoNotOptimize(r);
  }
  // Distance 2 has two rearrangements for each of the n - 3 inner branches, 94 trees at n = 50.
  // For distance 4 the count is read from Total after the pass.
  state.counters["trees"] = distance == 2 ? 2.0 * (n - 3) : static_cast<double>(fen::Total);
}

BENCHMARK(BM_full_pass)
    ->Args({50, 2})
    ->Args({100, 2})
    ->Args({50, 4})
    ->Args({100, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_bootstrap_replication(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  plat::init_script("");
  load_alignment(n, 600, 29);
  fen::VarType = 4;
  fen::JobType = 2;
  fen::Scale = 1.0f;
  fen::number_of_replications = 1;
  fen::seed = -562;
  adopt_NJ_tree();
  fen::ripulitura();
  // Both passes are marked as done, so that look_for_tree is left with the replication to do.
  fen::Dt_2_Done = fen::Dt_4_Done = 1;
  for (auto _ : state) {
    const int r = fen::look_for_tree();
    // A result of 1 means a better tree was found; ripulitura has to run before the search goes on
    // from it.
    if (r == 1) fen::ripulitura();
    benchmark::DoNotOptimize(r);
  }
}

BENCHMARK(BM_bootstrap_replication)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
