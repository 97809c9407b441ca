#include "analysis/search/neighbourhoods.h"

#include <cstdlib>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/screen_text.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/search/candidate_evaluation.h"
#include "analysis/search/incremental_s.h"
#include "analysis/search/search_control.h"
#include "platform/platform.h"
#include "uikit/screen_frame.h"

namespace fen {

// Group g gets cells 2(g-1) (first branch) and 2(g-1)+1 (second branch).
const int8_t C0[10] = {1, 1, 2, 1, 3, 2, 4, 3, 4, 4};
const int8_t C1[10] = {1, 1, 4, 3, 2, 1, 3, 2, 4, 4};
const int8_t C2[10] = {1, 1, 4, 3, 2, 1, 4, 4, 3, 2};
const int8_t C3[10] = {1, 1, 3, 2, 4, 3, 2, 1, 4, 4};
const int8_t C4[10] = {1, 1, 4, 3, 3, 2, 2, 1, 4, 4};
const int8_t C5[10] = {1, 1, 4, 3, 4, 4, 2, 1, 3, 2};
const int8_t C6[10] = {1, 1, 4, 3, 3, 2, 4, 4, 2, 1};
const int8_t C7[10] = {1, 1, 4, 3, 4, 4, 3, 2, 2, 1};
const int8_t C8[10] = {1, 1, 3, 2, 4, 3, 4, 4, 2, 1};
const int8_t C9[10] = {3, 2, 1, 1, 4, 3, 2, 1, 4, 4};
const int8_t C10[10] = {3, 2, 1, 1, 4, 3, 4, 4, 2, 1};

namespace {

const int8_t* const kTables[10] = {C1, C2, C3, C4, C5, C6, C7, C8, C9, C10};

int sister(int code) {
  switch (code) {
    case 1:
      return 2;
    case 2:
      return 1;
    case 3:
      return 4;
    default:
      return 3;
  }
}

void lower_window() {
  if (Done3) return;
  kit::txt_scre(10, 14, 65, 18, " ", 127, 1, 127);
  Done3 = 1;
}

// 0/1 membership oriented so that OTU 0 has 0.
void oriented(std::vector<int8_t>& m) {
  if (m[0] == 1)
    for (int8_t& c : m) c = static_cast<int8_t>(1 - c);
}

bool same_cluster(int bran1, int code1, int bran2, int code2) {
  const std::vector<int8_t>& a = branch[bran1];
  const std::vector<int8_t>& b = branch[bran2];
  for (int k = 0; k < number_of_OTU; ++k)
    if ((a[k] == code1) != (b[k] == code2)) return false;
  return true;
}

// Codes of the far end of an interior row, seen from OTU x at its near end.
void far_end(int bran, int x, int& low, int& high) {
  if (branch[bran][x] > 2) {
    low = 1;
    high = 2;
  } else {
    low = 3;
    high = 4;
  }
}

// Studies the tree after both rows of a non-adjacent pair have been changed.
int study_pair(int bran1, int bran2) {
  set_candidate_rows(bran1, bran2);
  fix_around(bran1);
  fix_around(bran2);
  Dt = 4;
  ++Total_done;
  show_total();
  return study_this_tree();
}

// One interchange on row a: 0 none better, else the study's result.
int study_interchange(int a, int code) {
  permutate(a, 1, code);
  set_candidate_rows(a, -1);
  fix_around(a);
  Dt = 2;
  int r = study_this_tree();
  if (r != 0) return r;
  permutate(a, 1, code);
  fix_around(a);
  return 0;
}

}  // namespace

void permutate(int bran, int i1, int i2) {
  for (int8_t& c : branch[bran]) {
    if (c == i1)
      c = static_cast<int8_t>(i2);
    else if (c == i2)
      c = static_cast<int8_t>(i1);
  }
  index_row(ME_splits, branch, bran);
}

void fix_around(int bran) {
  const int n = number_of_OTU;
  int count[5] = {0, 0, 0, 0, 0};
  int last[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const int c = branch[bran][i];
    if (c >= 1 && c <= 4) {
      ++count[c];
      last[c] = i;
    }
  }
  for (int c = 1; c <= 4; ++c) {
    if (count[c] >= 2) {
      fix_interior(bran, c);
    } else if (count[c] == 1) {
      const int k = last[c];
      const int s = sister(c);
      std::vector<int8_t>& ext_row = branch[k];
      for (int i = 0; i < n; ++i) ext_row[i] = branch[bran][i] == s ? 2 : 3;
      ext_row[k] = 1;
    }
  }
}

void fix_interior(int master_bran, int clus) {
  const int n = number_of_OTU;
  const std::vector<int8_t>& master = branch[master_bran];
  // The index knows the row at once; the scan is left for a tree it was not
  // built for.
  const int found = row_of_cluster(ME_splits, branch, master_bran, clus, master_bran);
  std::vector<int8_t> want, have;
  if (found < 0) {
    want.assign(n, 0);
    have.assign(n, 0);
    for (int i = 0; i < n; ++i) want[i] = master[i] == clus ? 1 : 0;
    oriented(want);
  }
  for (int g = found >= 0 ? found : n; g <= 2 * n - 4; ++g) {
    if (g == master_bran) continue;
    std::vector<int8_t>& row = branch[g];
    if (found < 0) {
      for (int i = 0; i < n; ++i) have[i] = row[i] >= 3 ? 1 : 0;
      oriented(have);
      if (have != want) continue;
    }
    const int m = sister(clus);
    const int other_low = clus <= 2 ? 3 : 1;
    int first = 0;
    while (first < n && master[first] != clus) ++first;
    const bool cluster_on_side0 = row[first] == 1 || row[first] == 2;
    const int8_t to_m = cluster_on_side0 ? 3 : 1;
    const int8_t to_other = cluster_on_side0 ? 4 : 2;
    for (int i = 0; i < n; ++i) {
      if (master[i] == m)
        row[i] = to_m;
      else if (master[i] == other_low || master[i] == other_low + 1)
        row[i] = to_other;
    }
    return;
  }
}

int change_two(int bran1, int bran2, int study) {
  const int n = number_of_OTU;
  for (int i = 0; i < n; ++i) {
    const int g = five[i];
    if (g < 1 || g > 5) {
      write_at(1, 24, kWhite, kBlack, "Error in the program!!!!!!");
      plat::exit_program(1);
    }
    branch[bran1][i] = cases[2 * (g - 1)];
    branch[bran2][i] = cases[2 * (g - 1) + 1];
  }
  index_row(ME_splits, branch, bran1);
  index_row(ME_splits, branch, bran2);
  if (study) set_candidate_rows(bran1, bran2);
  fix_around(bran1);
  fix_around(bran2);
  if (study) return study_this_tree();
  return 0;
}

int rearrange_two_branches(int bran1, int bran2) {
  const int n = number_of_OTU;
  int common1 = 0;
  for (int i = 1; i <= 4 && !common1; ++i)
    for (int j = 1; j <= 4; ++j)
      if (same_cluster(bran1, i, bran2, j)) {
        common1 = i;
        break;
      }

  if (common1) {
    five.assign(static_cast<std::size_t>(n), 0);
    int x = 0;
    for (int k = 0; k < n; ++k)
      if (branch[bran1][k] == common1) {
        five[k] = 3;
        x = k;
      }
    int low1, high1, low2, high2;
    far_end(bran1, x, low1, high1);
    far_end(bran2, x, low2, high2);
    for (int k = 0; k < n; ++k) {
      if (five[k] == 3) continue;
      const int c1 = branch[bran1][k], c2 = branch[bran2][k];
      if (c1 == low1)
        five[k] = 1;
      else if (c1 == high1)
        five[k] = 2;
      else if (c2 == low2)
        five[k] = 4;
      else if (c2 == high2)
        five[k] = 5;
    }
    Dt = 4;
    for (const int8_t* table : kTables) {
      cases = table;
      ++Total_done;
      show_total();
      const int r = change_two(bran1, bran2, 1);
      if (r != 0) {
        five.clear();
        return r;
      }
    }
    cases = C0;
    change_two(bran1, bran2, 0);
    five.clear();
    return 0;
  }

  int r;
  permutate(bran1, 1, 3);
  permutate(bran2, 1, 3);
  if ((r = study_pair(bran1, bran2)) != 0) return r;
  permutate(bran2, 1, 3);
  permutate(bran2, 1, 4);
  if ((r = study_pair(bran1, bran2)) != 0) return r;
  permutate(bran1, 1, 3);
  permutate(bran1, 1, 4);
  if ((r = study_pair(bran1, bran2)) != 0) return r;
  permutate(bran2, 1, 4);
  permutate(bran2, 1, 3);
  if ((r = study_pair(bran1, bran2)) != 0) return r;
  permutate(bran1, 1, 4);
  permutate(bran2, 1, 3);
  fix_around(bran1);
  fix_around(bran2);
  return 0;
}

void find_total() {
  const int n = number_of_OTU;
  int single_sisters = 0;
  for (int r = 0; r < n; ++r) {
    int ones = 0, twos = 0;
    for (int i = 0; i < n; ++i) {
      if (branch[r][i] == 1) ++ones;
      if (branch[r][i] == 2) ++twos;
    }
    if (ones == 1 && twos == 1) ++single_sisters;
  }
  const int c = single_sisters / 2;
  const double total = 2.0 * n * n - 8.0 * n + 6.0 * c - 12.0;
  Total = static_cast<int32_t>(total);
}

void show_total() {
  write_at(43, 17, kLightRed, kLightGray, " Done: %ld out of %ld     ",
           static_cast<long>(Total_done), static_cast<long>(Total));
}

int look_for_dt_2() {
  const int n = number_of_OTU;
  lower_window();
  write_at(12, 17, kLightRed, kLightGray,
           "  Studying all trees with topological distance 2        ");
  if (!OnlyMatrix) compute_distances();
  for (int a = n; a <= 2 * n - 4; ++a) {
    write_at(12, 17, kLightRed, kLightGray,
             "  Rearranging interior branch %d to obtain new tree   ", a - n + 1);
    if (postoi()) return 2;
    int r = study_interchange(a, 3);
    if (r != 0) return r;
    if (postoi()) return 2;
    r = study_interchange(a, 4);
    if (r != 0) return r;
  }
  write_at(12, 17, kWhite, kLightGray, "%s", Blank);
  Dt_2_Done = 1;
  return 0;
}

int look_for_dt_4() {
  const int n = number_of_OTU;
  find_total();
  Total_done = 0;
  lower_window();
  write_at(12, 17, kLightRed, kLightGray, " Studying trees with dt = 4.         ");
  if (!OnlyMatrix) compute_distances();
  for (int i = 0; i <= n - 5; ++i)
    for (int j = i + 1; j <= n - 4; ++j) {
      if (postoi()) return 2;
      const int r = rearrange_two_branches(n + i, n + j);
      if (r != 0) return r;
    }
  write_at(12, 17, kWhite, kLightGray, "%s", Blank);
  Dt_4_Done = 1;
  return 0;
}

}  // namespace fen
