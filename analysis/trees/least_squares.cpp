#include "analysis/trees/least_squares.h"

#include "analysis/driver/analysis_state.h"

namespace fen {

namespace {

inline int code_index(int8_t c) {
  return c >= 1 && c <= 4 ? c : 0;
}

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

// Upper triangle of l_y := S coefficients of the tree in branch.
void sum_every_row() {
  const int n = number_of_OTU;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) l_y[i][j] = 0.0f;
  ComputeBranches = 0;
  for (int b = 0; b < 2 * n - 3; ++b) calculate_l(b);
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
