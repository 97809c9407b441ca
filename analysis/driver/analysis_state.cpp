#include "analysis/driver/analysis_state.h"

#include <cmath>
#include <new>

#include "analysis/driver/option_dialogs.h"
#include "analysis/driver/out_of_memory.h"
#include "analysis/input/distance_matrix_file.h"
#include "analysis/search/adopted_trees.h"
#include "analysis/search/incremental_s.h"
#include "analysis/search/topology_catalogue.h"
#include "analysis/variance/covariance_in_memory.h"

namespace fen {

int16_t number_of_OTU = 0;
int32_t seq_length = 0;
int32_t number_of_polysites = 0;
int64_t base_count[4] = {0, 0, 0, 0};

std::vector<std::string> names;
SeqMatrix seq;
std::string name_set;
std::string Imechko;
std::string data_extension;
std::string ext;

FMatrix d;
std::vector<std::vector<uint8_t>> saturated;
ChMatrix branch;
ChMatrix topo;
ChMatrix topo1;
std::vector<int16_t> with_whom;
std::vector<int8_t> part1, part2;
std::vector<int32_t> mark;
std::vector<int8_t> five;
const int8_t* cases = nullptr;

FMatrix l_y;
std::vector<float> Le, Sd;
float length = 0, sd_length = 0;
float Sum = 0;
float S_ME = 0;
float D = 0, sD = 0;
float Prob = 0;
int16_t D_untested = 0;
float T[350], PP[350];

std::vector<int16_t> work;
std::vector<int16_t> cluster;
std::vector<float> rowsum;

int16_t JobType = 0;
int16_t DataType = 0;
int16_t ExcludeSites = 0;
int16_t DistanceType = 0;
float Const = 0;
float Gamma = 0;
int16_t VarType = 0;
int16_t Search_Strategy = 0;
int16_t Save_2_4 = 0;
int16_t SaveTree = 0;
float Significance = 0;
float Scale = 0;
int32_t number_of_replications = 1000;
int32_t done_replications = 0;
int16_t seed = -562;

int16_t OnlyMatrix = 0;
int16_t SaveMatrix = 0;
int16_t NJTree = 0;
int16_t FirstTree = 0;
int16_t ComputeBranches = 0;
int16_t Dt = 0;
int16_t Dt_2_Done = 0, Dt_4_Done = 0;
int16_t Done2 = 0, Done3 = 0;

int32_t number_of_saved_trees = 0;
int32_t number_of_examined_trees = 0;
int32_t number_of_good_trees = 0;
int32_t Total = 0, Total_done = 0;

std::FILE* POS = nullptr;
std::FILE* OUT = nullptr;
std::FILE* TOP = nullptr;
int32_t T1 = 0, T2 = 0;

const char* const Study_tree = " Studying tree with topological distance %d            ";
const char* const CovRough = " The tree is big! Are ROUGH variances OK? ";
const char* const Blank = "                                                                 ";

namespace {

// Phi(k/100) rounded to four decimals, once at start-up.
struct NormalTable {
  NormalTable() {
    for (int k = 0; k < 350; ++k) {
      double z = k / 100.0;
      double phi = 0.5 * std::erfc(-z / std::sqrt(2.0));
      T[k] = static_cast<float>(z);
      PP[k] = static_cast<float>(std::round(phi * 10000.0) / 10000.0);
    }
  }
};
const NormalTable normal_table;

template <typename M>
M rows_of(int rows, int cols) {
  try {
    using Row = typename M::value_type;
    return M(static_cast<size_t>(rows < 0 ? 0 : rows),
             Row(static_cast<size_t>(cols < 0 ? 0 : cols)));
  } catch (const std::bad_alloc&) {
    out_of_memory(1);
  }
}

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

void ch_matrix_be_free(ChMatrix& m, int) {
  ChMatrix().swap(m);
}
void c_matrix_be_free(ChMatrix& m, int) {
  ChMatrix().swap(m);
}
void f_matrix_be_free(FMatrix& m, int) {
  FMatrix().swap(m);
}

void allocate() {
  int n = number_of_OTU;
  branch = ch_matrix(2 * n - 3, n);
  with_whom = i_vector(2 * n);
  topo = ch_matrix(n - 3, n);
  topo1 = ch_matrix(n - 3, n);
  d = square_matrix(n);
  saturated = rows_of<std::vector<std::vector<uint8_t>>>(n, n);
  l_y = square_matrix(n);
}

void deallocate() {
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
  deallocate();
  reset_option_menus();
  forget_adopted_trees();
  forget_kept_matrix();
  forget_catalogue();
  drop_ME_averages();
  drop_covariance();
  number_of_OTU = 0;
  seq_length = number_of_polysites = 0;
  for (int64_t& c : base_count) c = 0;
  name_set.clear();
  Imechko.clear();
  data_extension.clear();
  ext.clear();
  part1.clear();
  part2.clear();
  mark.clear();
  five.clear();
  cases = nullptr;
  Le.clear();
  Sd.clear();
  length = sd_length = Sum = S_ME = D = sD = Prob = 0;
  D_untested = 0;
  work.clear();
  cluster.clear();
  rowsum.clear();
  JobType = DataType = ExcludeSites = DistanceType = VarType = 0;
  Const = Gamma = Significance = Scale = 0;
  Search_Strategy = Save_2_4 = SaveTree = 0;
  number_of_replications = 1000;
  done_replications = 0;
  seed = -562;
  OnlyMatrix = SaveMatrix = NJTree = FirstTree = ComputeBranches = Dt = 0;
  Dt_2_Done = Dt_4_Done = Done2 = Done3 = 0;
  number_of_saved_trees = number_of_examined_trees = number_of_good_trees = 0;
  Total = Total_done = 0;
  POS = OUT = TOP = nullptr;
  T1 = T2 = 0;
}

float confidence_level(double z) {
  // Compared in single precision like the table itself, so a ratio of 1.96
  // finds T[196] (1.96f lies just above the double 1.96).
  const float a = static_cast<float>(std::fabs(z));
  int k = 349;
  if (std::isnan(a)) {
    k = 0;  // no ratio, no confidence
  } else if (a < T[349]) {
    k = static_cast<int>(std::floor(a * 100.0f));
    if (k < 0) k = 0;
    if (k > 349) k = 349;
    while (k > 0 && T[k] > a) --k;
    while (k < 349 && T[k + 1] <= a) ++k;
  }
  return 2.0f * (PP[k] - 0.5f);
}

}  // namespace fen
