#include "analysis/trees/least_squares.h"

#include <algorithm>
#include <cstring>

#include "analysis/driver/analysis_state.h"
#include "platform/thread_pool.h"

namespace fen {

namespace {

BranchCoefficients coefficients_of(int current_branch) {
  return row_coefficients(branch[current_branch], number_of_OTU, current_branch < number_of_OTU);
}

}  // namespace

BranchCoefficients row_coefficients(const std::vector<int8_t>& row, int n, bool leaf_row) {
  int count[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    int c = row[i];
    if (c >= 1 && c <= 4) ++count[c];
  }
  const float n1 = static_cast<float>(count[1]), n2 = static_cast<float>(count[2]);
  const float n3 = static_cast<float>(count[3]), n4 = static_cast<float>(count[4]);

  BranchCoefficients bc;
  auto put = [&bc](int v, int w, double value) {
    bc.table[v][w] = bc.table[w][v] = static_cast<float>(value);
  };
  // Only pairs of non-empty groups can occur; the others stay 0.
  auto present = [&count](int v, int w) { return count[v] > 0 && count[w] > 0; };

  if (leaf_row) {
    if (present(1, 2)) put(1, 2, 1.0 / (2.0 * n2));
    if (present(1, 3)) put(1, 3, 1.0 / (2.0 * n3));
    if (present(2, 3)) put(2, 3, -1.0 / (2.0 * n2 * n3));
    return bc;
  }
  if (!(present(1, 2) && present(3, 4))) {
    // Not a usable interior row: no side has two groups.
    return bc;
  }
  const float alpha =
      static_cast<float>((static_cast<double>(n1) * n4 + static_cast<double>(n2) * n3) /
                         ((static_cast<double>(n1) + n2) * (static_cast<double>(n3) + n4)));
  const double a = alpha;
  put(1, 2, -1.0 / (2.0 * n1 * n2));
  put(1, 3, a / (2.0 * n1 * n3));
  put(1, 4, (1.0 - a) / (2.0 * n1 * n4));
  put(2, 3, (1.0 - a) / (2.0 * n2 * n3));
  put(2, 4, a / (2.0 * n2 * n4));
  put(3, 4, -1.0 / (2.0 * n3 * n4));
  return bc;
}

int calculate_l(int current_branch) {
  const int n = number_of_OTU;
  const BranchCoefficients bc = coefficients_of(current_branch);
  const std::vector<int8_t>& row = branch[current_branch];
  for (int i = 0; i < n; ++i) {
    const float* ti = bc.table[code_index(row[i])];
    std::vector<float>& li = l_y[i];
    if (ComputeBranches == 1) {
      for (int j = i + 1; j < n; ++j) li[j] = ti[code_index(row[j])];
    } else {
      for (int j = i + 1; j < n; ++j) li[j] += ti[code_index(row[j])];
    }
  }
  return 1;
}

float coeff(int OTU1, int OTU2, int current_branch) {
  const std::vector<int8_t>& row = branch[current_branch];
  const int v = code_index(row[OTU1]), w = code_index(row[OTU2]);
  if (v == w) return 0.0f;
  return coefficients_of(current_branch).table[v][w];
}

namespace {

// Four floats at a time: each lane is the same float add as one at a time.
typedef float Floats __attribute__((vector_size(16)));

// li[j] += v[j] for j in [from, n).
void add_row(float* li, const float* v, int from, int n) {
  int j = from;
  for (; j + 4 <= n; j += 4) {
    Floats x, y;
    std::memcpy(&x, li + j, sizeof x);
    std::memcpy(&y, v + j, sizeof y);
    x += y;
    std::memcpy(li + j, &x, sizeof x);
  }
  for (; j < n; ++j) li[j] += v[j];
}

// Each branch's largest group and the OTUs outside it, in order.
struct BranchGroups {
  BranchCoefficients bc;
  int big = 0;
  std::vector<int> others;
};

BranchGroups groups_of_branch(int b) {
  const int n = number_of_OTU;
  const std::vector<int8_t>& row = branch[b];
  BranchGroups g;
  g.bc = coefficients_of(b);
  int count[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < n; ++i) ++count[code_index(row[i])];
  g.big = static_cast<int>(std::max_element(count, count + 5) - count);
  for (int i = 0; i < n; ++i)
    if (code_index(row[i]) != g.big) g.others.push_back(i);
  return g;
}

// Upper triangle of l_y := S coefficients of the tree in branch. Rows of
// l_y go to different threads; each pair still adds its branches' terms in
// branch order, as calculate_l branch after branch does. A zero term leaves
// the float sum (never -0) as it is, so the pairs inside a branch's largest
// group, most pairs of most branches, are passed over: a row in that group
// adds only the columns of the others.
void sum_every_row() {
  const int n = number_of_OTU, E = 2 * n - 3;
  // On this thread: memory that runs out must do so where the prompt can be shown.
  std::vector<BranchGroups> groups(static_cast<std::size_t>(E));
  for (int b = 0; b < E; ++b) groups[static_cast<std::size_t>(b)] = groups_of_branch(b);
  ComputeBranches = 0;
  plat::parallel_for(n, 32, [&](int lo, int hi, int) {
    for (int i = lo; i < hi; ++i) std::fill(l_y[i].begin() + i + 1, l_y[i].begin() + n, 0.0f);
    // The coefficients of one branch against every column, per code of row i.
    std::vector<float> by_code(5 * static_cast<std::size_t>(n));
    for (int b = 0; b < E; ++b) {
      const std::vector<int8_t>& row = branch[b];
      const BranchGroups& g = groups[static_cast<std::size_t>(b)];
      bool used[5] = {false, false, false, false, false};
      for (int i = lo; i < hi; ++i) used[code_index(row[i])] = true;
      used[g.big] = false;
      for (int c = 0; c < 5; ++c) {
        if (!used[c]) continue;
        float* v = by_code.data() + static_cast<std::size_t>(c) * n;
        for (int j = lo + 1; j < n; ++j) v[j] = g.bc.table[c][code_index(row[j])];
      }
      const float* big_row = g.bc.table[g.big];
      auto from = std::upper_bound(g.others.begin(), g.others.end(), lo);
      for (int i = lo; i < hi; ++i) {
        const int c = code_index(row[i]);
        if (c != g.big) {
          add_row(l_y[i].data(), by_code.data() + static_cast<std::size_t>(c) * n, i + 1, n);
          continue;
        }
        while (from != g.others.end() && *from <= i) ++from;
        float* li = l_y[i].data();
        for (auto k = from; k != g.others.end(); ++k) li[*k] += big_row[code_index(row[*k])];
      }
    }
  });
}

}  // namespace

int difference_over_every_row() {
  const int n = number_of_OTU;
  sum_every_row();
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) l_y[i][j] -= l_y[j][i];
  return 1;
}

int recompute_y_vector() {
  const int n = number_of_OTU;
  sum_every_row();
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      l_y[j][i] = l_y[i][j];
      l_y[i][j] = 0.0f;
    }
  return 1;
}

}  // namespace fen
