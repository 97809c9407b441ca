// A full distance-2 + distance-4 pass around one tree: D of every candidate
// from the subtree averages (only the rearranged rows rewritten) against D
// from the least-squares coefficients (the candidate made in branch, its
// neighbours repaired, all 2n - 3 branches summed), and the rebuilding of
// the averages on adoption against recompute_y_vector; and the search's own
// passes as the user runs them (BM_search_pass).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/search/difference_coefficients.h"
#include "analysis/search/incremental_s.h"
#include "analysis/search/neighbourhoods.h"
#include "analysis/trees/fast_neighbor_joining.h"
#include "analysis/trees/least_squares.h"
#include "analysis/trees/neighbor_joining.h"
#include "platform/platform.h"
#include "tests/analysis/search_candidates.h"

namespace {

using namespace fen;

// n OTUs, distances of a noisy random tree-like matrix, branch = its NJ tree.
void setup(int n) {
  reset_analysis_state();
  number_of_OTU = static_cast<int16_t>(n);
  allocate();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0.0f, 1.0f), noise(0.95f, 1.05f);
  std::vector<float> x(n), y(n);
  for (int i = 0; i < n; ++i) x[i] = pos(rng), y[i] = pos(rng);
  FMatrix m = square_matrix(n);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      m[i][j] = m[j][i] = (std::fabs(x[i] - x[j]) + std::fabs(y[i] - y[j]) + 0.05f) * noise(rng);
  d = m;
  grab_NJ();
  fast_NJ_tree();
  free_NJ();
  d = m;
}

using searchtest::common_code;
using searchtest::group_five;

const int8_t* const kTables[10] = {C1, C2, C3, C4, C5, C6, C7, C8, C9, C10};

// Every candidate, `judge`(b1, b2) called with the candidate's rows in
// branch; `full` repairs the neighbours as the search does.
template <class Judge>
long each_candidate(bool full, const SubtreeAverages* avg, Judge judge) {
  const int n = number_of_OTU;
  long count = 0;
  for (int a = n; a < 2 * n - 3; ++a)
    for (int code : {3, 4}) {
      permutate(a, 1, code);
      if (full) fix_around(a);
      judge(a, -1);
      ++count;
      permutate(a, 1, code);
      if (full) fix_around(a);
    }
  for (int b1 = n; b1 < 2 * n - 3; ++b1)
    for (int b2 = b1 + 1; b2 < 2 * n - 3; ++b2) {
      const bool meet = avg ? branches_meet(*avg, b1, b2) : common_code(b1, b2) != 0;
      if (!meet) {
        const int codes[4][2] = {{3, 3}, {3, 4}, {4, 4}, {4, 3}};
        for (int s = 0; s < 4; ++s) {
          permutate(b1, 1, codes[s][0]);
          permutate(b2, 1, codes[s][1]);
          if (full) fix_around(b1), fix_around(b2);
          judge(b1, b2);
          ++count;
          permutate(b1, 1, codes[s][0]);
          permutate(b2, 1, codes[s][1]);
          if (full) fix_around(b1), fix_around(b2);
        }
        continue;
      }
      const std::vector<int8_t> keep1 = branch[b1], keep2 = branch[b2];
      group_five(b1, b2, common_code(b1, b2));
      for (const int8_t* t : kTables) {
        cases = t;
        if (full) {
          change_two(b1, b2, 0);
        } else {
          for (int k = 0; k < n; ++k) {
            branch[b1][k] = t[2 * (five[k] - 1)];
            branch[b2][k] = t[2 * (five[k] - 1) + 1];
          }
        }
        judge(b1, b2);
        ++count;
      }
      if (full) {
        cases = C0;
        change_two(b1, b2, 0);
      } else {
        branch[b1] = keep1;
        branch[b2] = keep2;
      }
    }
  return count;
}

double direct_D() {
  const int n = number_of_OTU;
  difference_over_every_row();
  double D = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) D += l_y[i][j] * static_cast<double>(d[i][j]);
  return D;
}

void BM_pass_incremental(benchmark::State& state) {
  setup(static_cast<int>(state.range(0)));
  const SubtreeAverages avg = build_subtree_averages(branch, d, number_of_OTU);
  long count = 0;
  for (auto _ : state) {
    double least = 0;
    count = each_candidate(false, &avg, [&](int b1, int b2) {
      const double D = delta_S(avg, branch, b1, b2);
      least = D < least ? D : least;
    });
    benchmark::DoNotOptimize(least);
  }
  state.counters["candidates"] = static_cast<double>(count);
}

void BM_pass_direct(benchmark::State& state) {
  setup(static_cast<int>(state.range(0)));
  recompute_y_vector();
  adopt_ME_averages();  // the split index of this tree, for the repairs
  long count = 0;
  for (auto _ : state) {
    double least = 0;
    count = each_candidate(true, nullptr, [&](int, int) {
      const double D = direct_D();
      least = D < least ? D : least;
    });
    benchmark::DoNotOptimize(least);
  }
  drop_ME_averages();
  state.counters["candidates"] = static_cast<double>(count);
}

// The direct pass at sizes where it takes too long to run: the sum over
// every row costs the same for every candidate, so the first `sample` are
// timed and the time given is that of all candidates.
void BM_pass_direct_estimated(benchmark::State& state) {
  setup(static_cast<int>(state.range(0)));
  const long sample = state.range(1);
  recompute_y_vector();
  adopt_ME_averages();  // the split index of this tree, for the repairs
  for (auto _ : state) {
    double spent = 0;
    long seen = 0;
    const long count = each_candidate(true, nullptr, [&](int, int) {
      if (seen++ >= sample) return;
      const auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(direct_D());
      spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    });
    state.SetIterationTime(spent / static_cast<double>(sample) * static_cast<double>(count));
    state.counters["candidates"] = static_cast<double>(count);
  }
  drop_ME_averages();
}

void BM_adopt_incremental(benchmark::State& state) {
  setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    SubtreeAverages avg = build_subtree_averages(branch, d, number_of_OTU);
    benchmark::DoNotOptimize(avg.mean.data());
  }
}

void BM_adopt_direct(benchmark::State& state) {
  setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    recompute_y_vector();
    benchmark::DoNotOptimize(l_y[1][0]);
  }
}

// The search's own distance-2 and distance-4 passes (neighbours repaired
// after every rearrangement, status lines written, candidates screened by
// the averages) on path lengths of the tree itself: nothing is better, so
// both passes run to their end.
void BM_search_pass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  plat::init_script("");
  setup(n);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> len(0.01f, 0.1f);
  for (auto& row : d) std::fill(row.begin(), row.end(), 0.0f);
  for (int b = 0; b < 2 * n - 3; ++b) {
    const float l = len(rng);
    const auto& row = branch[b];
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const bool apart = b < n ? (i == b) != (j == b) : (row[i] <= 2) != (row[j] <= 2);
        if (apart) d[i][j] = d[j][i] = d[i][j] + l;
      }
  }
  recompute_y_vector();
  JobType = 2;
  VarType = 4;
  Save_2_4 = 0;
  OnlyMatrix = 1;
  adopt_ME_averages();
  for (auto _ : state) {
    number_of_examined_trees = number_of_good_trees = 1;
    Dt_2_Done = Dt_4_Done = 0;
    int r = look_for_dt_2();
    if (r == 0) r = look_for_dt_4();
    if (r != 0) state.SkipWithError("a better tree was found");
    benchmark::DoNotOptimize(r);
  }
  drop_ME_averages();
  state.counters["trees"] = 2.0 * (n - 3) + static_cast<double>(Total);
}

// One candidate confirmed: its coefficients of D added by groups
// against the sum over every row, after a pass of the search has relabelled
// many rows (as it does).
void confirm_setup(int n) {
  setup(n);
  recompute_y_vector();
  adopt_ME_averages();
  for (int a = n; a < 2 * n - 3; ++a)
    for (int code : {3, 4}) {
      permutate(a, 1, code);
      fix_around(a);
      permutate(a, 1, code);
      fix_around(a);
    }
  const int mid = n + (n - 3) / 2;
  permutate(mid, 1, 3);
  fix_around(mid);
}

void BM_confirm_by_groups(benchmark::State& state) {
  confirm_setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!coefficients_of_D_by_groups()) state.SkipWithError("not worked out");
    benchmark::DoNotOptimize(l_y[0][1]);
  }
  drop_ME_averages();
}

void BM_confirm_every_row(benchmark::State& state) {
  confirm_setup(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(direct_D());
  drop_ME_averages();
}

BENCHMARK(BM_confirm_by_groups)->Arg(50)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_confirm_every_row)->Arg(50)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_search_pass)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pass_incremental)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pass_direct)->Arg(50)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pass_direct_estimated)
    ->Args({200, 200})
    ->Args({500, 40})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_adopt_incremental)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_adopt_direct)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
