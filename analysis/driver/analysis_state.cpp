/*
 * Defines the analysis program's global working data from one macro table and restores the start
 * values from that same table. allocate() sizes the matrices from number_of_OTU, so that must be
 * set first; deallocate() releases them with the names and sequences, while options and counters
 * stay as they are. The allocators share two templates that zero-fill and turn a failed allocation
 * into the out-of-memory exit. A table of the normal distribution, filled at start-up, serves
 * confidence_level().
 */
#include "analysis/driver/analysis_state.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <utility>

#include "analysis/driver/job_flow.h"
#include "analysis/driver/option_dialogs.h"
#include "analysis/driver/out_of_memory.h"
#include "analysis/input/distance_matrix_file.h"
#include "analysis/search/adopted_trees.h"
#include "analysis/search/bootstrap.h"
#include "analysis/search/bootstrap_support.h"
#include "analysis/search/incremental_s.h"
#include "analysis/search/topology_catalogue.h"
#include "analysis/trees/tree_report.h"
#include "analysis/variance/covariance.h"
#include "analysis/variance/covariance_in_memory.h"

namespace fen {

// Every variable of the header with its start value, once: the list below
// defines them and reset_analysis_state() restores them from it, so a new
// variable cannot be left out of the reset. The containers start empty; the
// one array, base_count, is zeroed beside it.
#define FEN_STATE(X)                                  \
  X(int16_t, number_of_OTU, 0)                        \
  X(int32_t, seq_length, 0)                           \
  X(int32_t, number_of_polysites, 0)                  \
  X(std::vector<std::string>, names, {})              \
  X(SeqMatrix, seq, {})                               \
  X(std::string, name_set, {})                        \
  X(std::string, Imechko, {})                         \
  X(std::string, data_extension, {})                  \
  X(std::string, ext, {})                             \
  X(FMatrix, d, {})                                   \
  X(std::vector<std::vector<uint8_t>>, saturated, {}) \
  X(ChMatrix, branch, {})                             \
  X(ChMatrix, topo, {})                               \
  X(ChMatrix, topo1, {})                              \
  X(std::vector<int16_t>, with_whom, {})              \
  X(std::vector<int8_t>, part1, {})                   \
  X(std::vector<int8_t>, part2, {})                   \
  X(std::vector<int32_t>, mark, {})                   \
  X(std::vector<int8_t>, five, {})                    \
  X(const int8_t*, cases, nullptr)                    \
  X(FMatrix, l_y, {})                                 \
  X(std::vector<float>, Le, {})                       \
  X(std::vector<float>, Sd, {})                       \
  X(float, length, 0)                                 \
  X(float, sd_length, 0)                              \
  X(float, Sum, 0)                                    \
  X(float, S_ME, 0)                                   \
  X(float, D, 0)                                      \
  X(float, sD, 0)                                     \
  X(float, Prob, 0)                                   \
  X(int16_t, D_untested, 0)                           \
  X(std::vector<int16_t>, work, {})                   \
  X(std::vector<int16_t>, cluster, {})                \
  X(std::vector<float>, rowsum, {})                   \
  X(int16_t, JobType, 0)                              \
  X(int16_t, DataType, 0)                             \
  X(int16_t, ExcludeSites, 0)                         \
  X(int16_t, DistanceType, 0)                         \
  X(float, Const, 0)                                  \
  X(float, Gamma, 0)                                  \
  X(int16_t, VarType, 0)                              \
  X(int16_t, Search_Strategy, 0)                      \
  X(int16_t, Save_2_4, 0)                             \
  X(int16_t, SaveTree, 0)                             \
  X(float, Significance, 0)                           \
  X(float, Scale, 0)                                  \
  X(int32_t, number_of_replications, 1000)            \
  X(int32_t, done_replications, 0)                    \
  X(int16_t, seed, -562)                              \
  X(int16_t, OnlyMatrix, 0)                           \
  X(int16_t, SaveMatrix, 0)                           \
  X(int16_t, NJTree, 0)                               \
  X(int16_t, FirstTree, 0)                            \
  X(int16_t, ComputeBranches, 0)                      \
  X(int16_t, Dt, 0)                                   \
  X(int16_t, Dt_2_Done, 0)                            \
  X(int16_t, Dt_4_Done, 0)                            \
  X(int16_t, Done2, 0)                                \
  X(int16_t, Done3, 0)                                \
  X(int32_t, number_of_saved_trees, 0)                \
  X(int32_t, number_of_examined_trees, 0)             \
  X(int32_t, number_of_good_trees, 0)                 \
  X(int32_t, Total, 0)                                \
  X(int32_t, Total_done, 0)                           \
  X(std::FILE*, POS, nullptr)                         \
  X(std::FILE*, TOP, nullptr)                         \
  X(int32_t, T1, 0)                                   \
  X(int32_t, T2, 0)

// Each row becomes one definition. The preprocessor splits arguments at commas, so a type or start
// value that contains one outside parentheses, such as a map type, needs an alias before it fits a
// row.
#define FEN_DEFINE(type, name, start) type name = start;
FEN_STATE(FEN_DEFINE)
#undef FEN_DEFINE

int64_t base_count[4] = {};
// Not part of FEN_STATE: normal_table fills them once at start-up, so a reset leaves them intact
// and confidence_level() goes on working after it.
float T[350], PP[350];

const char* const Study_tree = " Studying tree with topological distance %d            ";
const char* const CovRough = " The tree is big! Are ROUGH variances OK? ";
const char* const Blank = "                                                                 ";

namespace {

// Move-assigned, so an array gives its memory back.
template <typename T>
void restart(T& v, T start) {
  v = std::move(start);
}

// Phi(k/100) rounded to four decimals, once at start-up.
struct NormalTable {
  NormalTable() {
    for (int k = 0; k < 350; ++k) {
      double z = k / 100.0;
      // Phi(z) equals half the complementary error function of -z over the root of 2. For k = 196
      // this is 0.975002, which the rounding below stores as 0.9750.
      double phi = 0.5 * std::erfc(-z / std::sqrt(2.0));
      T[k] = static_cast<float>(z);
      PP[k] = static_cast<float>(std::round(phi * 10000.0) / 10000.0);
    }
  }
};
// Exists for its constructor's effect alone; without this object T and PP would stay zero.
const NormalTable normal_table;

// Negative sizes count as 0, because the cast to size_t would make them huge. allocate() relies on
// it: for two sequences it asks for n - 3 = -1 topology rows and gets an empty matrix.
template <typename M>
M rows_of(int rows, int cols) {
  try {
    using Row = typename M::value_type;
    return M(static_cast<size_t>(rows < 0 ? 0 : rows),
             Row(static_cast<size_t>(cols < 0 ? 0 : cols)));
  } catch (const std::bad_alloc&) {
    // No return statement follows, so out_of_memory() must not come back.
    out_of_memory(1);
  }
}

// The single-row counterpart of rows_of, with the same clamp; value-initialized elements make it
// zero-filled.
template <typename V>
V vector_of(int size) {
  try {
    return V(static_cast<size_t>(size < 0 ? 0 : size));
  } catch (const std::bad_alloc&) {
    out_of_memory(1);
  }
}

}  // namespace

ChMatrix ch_matrix(int rows, int cols) {
  return rows_of<ChMatrix>(rows, cols);
}
FMatrix matrix(int rows, int cols) {
  return rows_of<FMatrix>(rows, cols);
}
FMatrix square_matrix(int dim) {
  return matrix(dim, dim);
}
std::vector<int16_t> i_vector(int size) {
  return vector_of<std::vector<int16_t>>(size);
}
std::vector<float> f_vector(int size) {
  return vector_of<std::vector<float>>(size);
}

// Swapping with an empty temporary frees the memory, which clear() does not promise. The row count
// is ignored, since a vector knows its own size; deallocate() passes 0.
void ch_matrix_be_free(ChMatrix& m, int) {
  ChMatrix().swap(m);
}
void c_matrix_be_free(ChMatrix& m, int) {
  ChMatrix().swap(m);
}
void f_matrix_be_free(FMatrix& m, int) {
  FMatrix().swap(m);
}

// Each array is replaced by assignment, so a call for another data set needs no deallocate()
// before it.
void allocate() {
  int n = number_of_OTU;
  // An unrooted bifurcating tree of n sequences has 2n - 3 branches. n of them lead to a single
  // sequence, which leaves n - 3 inner ones for topo and topo1: n = 5 gives seven rows here and
  // two in each of those.
  branch = ch_matrix(2 * n - 3, n);
  with_whom = i_vector(2 * n);
  topo = ch_matrix(n - 3, n);
  topo1 = ch_matrix(n - 3, n);
  d = square_matrix(n);
  saturated = rows_of<std::vector<std::vector<uint8_t>>>(n, n);
  l_y = square_matrix(n);
}

void deallocate() {
  // An empty list is what marks the names as not read.
  names.clear();
  SeqMatrix().swap(seq);
  ch_matrix_be_free(branch, 0);
  std::vector<int16_t>().swap(with_whom);
  ch_matrix_be_free(topo, 0);
  ch_matrix_be_free(topo1, 0);
  f_matrix_be_free(d, 0);
  std::vector<std::vector<uint8_t>>().swap(saturated);
  f_matrix_be_free(l_y, 0);
}

void reset_analysis_state() {
  // Streams left open by an interrupted read are closed, not leaked.
  if (POS) std::fclose(POS);
  // This call and the fclose above must precede the table, which sets POS and TOP to nullptr;
  // after it the open streams could no longer be reached.
  reset_catalogue();  // closes TOP
// The type is passed explicitly because it cannot be deduced: a start value of 0 is an int against
// an int16_t variable, and {} has no type at all.
#define FEN_RESTART(type, name, start) restart<type>(name, start);
  FEN_STATE(FEN_RESTART)
#undef FEN_RESTART
  std::fill(std::begin(base_count), std::end(base_count), 0);
  // FEN_STATE does not reach what other modules keep for themselves, so a module that gains such
  // state needs its own call here.
  reset_option_menus();
  reset_job_flow();
  forget_adopted_trees();
  forget_kept_matrix();
  reset_report_state();
  forget_scratch_file();
  drop_covariance();
  drop_ME_averages();
  reset_generator();
  reset_support();
}

float confidence_level(double z) {
  // Compared in single precision like the table itself, so a ratio of 1.96
  // finds T[196] (1.96f lies just above the double 1.96).
  const float a = static_cast<float>(std::fabs(z));
  // Ratios of 3.49 and above, infinity included, stay on the last entry, so the level tops out at
  // 2 * (0.9998 - 0.5) = 0.9996.
  int k = 349;
  if (std::isnan(a)) {
    k = 0;  // no ratio, no confidence
  } else if (a < T[349]) {
    // Only a first guess, since the product is rounded and can land a step off. The clamps keep
    // the index inside the table, and the two loops then settle on the largest k with T[k] <= a.
    k = static_cast<int>(std::floor(a * 100.0f));
    if (k < 0) k = 0;
    if (k > 349) k = 349;
    while (k > 0 && T[k] > a) --k;
    while (k < 349 && T[k + 1] <= a) ++k;
  }
  // PP is one-sided, so the half below zero is taken off and the rest doubled to cover both signs
  // of z. A ratio of 1.96 gives PP[196] = 0.9750 and a level of 0.95; 1.00 gives 0.8413 and
  // 0.6826.
  return 2.0f * (PP[k] - 0.5f);
}

}  // namespace fen
