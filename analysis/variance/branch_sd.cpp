#include "analysis/variance/branch_sd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_values.h"
#include "analysis/driver/progress.h"
#include "analysis/driver/screen_text.h"
#include "analysis/trees/least_squares.h"
#include "analysis/variance/covariance.h"
#include "analysis/variance/covariance_in_memory.h"
#include "analysis/variance/pair_sites.h"
#include "analysis/variance/site_weights.h"
#include "analysis/variance/tree_site_variance.h"
#include "platform/thread_pool.h"
#include "uikit/screen_frame.h"

namespace fen {

namespace {

void upper_status_window() {
  if (Done2) return;
  kit::txt_scre(2, 8, 76, 12, "    ", 59, 1, 63);
  Done2 = 1;
}

// Below this many covariance terms a report ends too soon to be worth an
// Esc, and the searches' scripted polls stay where they were.
long long poll_from_terms = 200000000LL;

long long covariance_terms_of_report(int branches) {
  const long long m = static_cast<long long>(number_of_OTU) * (number_of_OTU - 1) / 2;
  const long long per_branch = VarType == kVarFullFile ? m * (m + 1) / 2 : m;
  return per_branch * branches;
}

void make_room(std::vector<float>& v, int size) {
  if (static_cast<int>(v.size()) < size) v.resize(static_cast<size_t>(size));
  std::fill(v.begin(), v.begin() + size, 0.0f);
}

// length in single precision, pair by pair in pair order; sd_length 0.
void only_length() {
  const int n = number_of_OTU;
  length = 0.0f;
  sd_length = 0.0f;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) length += l_y[i][j] * d[i][j];
}

// Le[b] for every branch, branches on all threads: each one the products
// and single-precision sum, in pair order, of calculate_l and only_length.
// Four branches share one pass over d, each with its own sum.
void lengths_four_at_a_time(int branches) {
  const int n = number_of_OTU;
  constexpr int kTogether = 4;
  plat::parallel_for(branches, kTogether, [&](int lo, int hi, int) {
    const float* table[kTogether][5];
    std::vector<uint8_t> codes(static_cast<std::size_t>(kTogether) * n, 0);
    BranchCoefficients bc[kTogether];
    const int count = hi - lo;
    for (int k = 0; k < kTogether; ++k) {
      // Missing members of the group repeat the first branch, unused.
      const int b = lo + (k < count ? k : 0);
      bc[k] = row_coefficients(branch[b], n, b < n);
      for (int c = 0; c < 5; ++c) table[k][c] = bc[k].table[c];
      uint8_t* ck = codes.data() + static_cast<std::size_t>(k) * n;
      for (int i = 0; i < n; ++i) {
        const int8_t c = branch[b][i];
        ck[i] = c >= 1 && c <= 4 ? static_cast<uint8_t>(c) : 0;
      }
    }
    const uint8_t* c0 = codes.data();
    const uint8_t* c1 = c0 + n;
    const uint8_t* c2 = c1 + n;
    const uint8_t* c3 = c2 + n;
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    for (int i = 0; i < n; ++i) {
      const float* t0 = table[0][c0[i]];
      const float* t1 = table[1][c1[i]];
      const float* t2 = table[2][c2[i]];
      const float* t3 = table[3][c3[i]];
      const float* di = d[i].data();
      for (int j = i + 1; j < n; ++j) {
        const float dij = di[j];
        s0 += t0[c0[j]] * dij;
        s1 += t1[c1[j]] * dij;
        s2 += t2[c2[j]] * dij;
        s3 += t3[c3[j]] * dij;
      }
    }
    const float sums[kTogether] = {s0, s1, s2, s3};
    for (int k = 0; k < count; ++k) Le[lo + k] = sums[k];
  });
}

bool every_distance_finite() {
  const int n = number_of_OTU;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (!std::isfinite(d[i][j])) return false;
  return true;
}

// The length of branch b with only the pairs of nonzero coefficient: a
// product 0 * d is a zero and the float sum, which is never -0, stays as it
// is, so the sum in pair order is the same float. Pairs inside the
// branch's largest group, most of all pairs for most branches, are skipped
// by going through the other groups' OTUs only.
float length_of_branch(int b, std::vector<int>& others) {
  const int n = number_of_OTU;
  const std::vector<int8_t>& row = branch[b];
  const BranchCoefficients bc = row_coefficients(row, n, b < n);
  int count[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < n; ++i) ++count[row[i] >= 1 && row[i] <= 4 ? row[i] : 0];
  const int big = static_cast<int>(std::max_element(count, count + 5) - count);
  others.clear();
  for (int i = 0; i < n; ++i)
    if (row[i] != big) others.push_back(i);
  auto code = [&row](int j) { return row[j] >= 1 && row[j] <= 4 ? row[j] : 0; };
  float s = 0.0f;
  std::size_t from = 0;  // first of `others` above i
  for (int i = 0; i < n; ++i) {
    while (from < others.size() && others[from] <= i) ++from;
    const float* t = bc.table[code(i)];
    const float* di = d[i].data();
    if (code(i) == big) {
      for (std::size_t k = from; k < others.size(); ++k) {
        const int j = others[k];
        const float c = t[code(j)];
        if (c != 0.0f) s += c * di[j];
      }
    } else {
      for (int j = i + 1; j < n; ++j) {
        const float c = t[code(j)];
        if (c != 0.0f) s += c * di[j];
      }
    }
  }
  return s;
}

void lengths_of_every_branch(int branches) {
  // 0 * inf would be NaN: then every product counts.
  if (!every_distance_finite()) {
    lengths_four_at_a_time(branches);
    return;
  }
  // Scratch taken on this thread: memory that runs out must do so where the
  // prompt can be shown.
  std::vector<std::vector<int>> others(static_cast<std::size_t>(plat::thread_count()));
  for (std::vector<int>& o : others) o.reserve(static_cast<std::size_t>(number_of_OTU));
  plat::parallel_for(branches, 4, [&others](int lo, int hi, int slot) {
    for (int b = lo; b < hi; ++b)
      Le[b] = length_of_branch(b, others[static_cast<std::size_t>(slot)]);
  });
}

float standard_error(double var, bool unknown) {
  return unknown || !std::isfinite(var) || var < 0.0 ? 0.0f : static_cast<float>(std::sqrt(var));
}

// Below this many pair-sites the sums end too soon to be worth a status line.
int64_t site_sums_shown_from = 200000000;

// The share of sites done on the status line (large sets) and the command
// line's progress; true when the user stops.
bool site_sums_tick(int64_t done, int64_t total, bool shown) {
  progress(Step::StandardErrors, done, total);
  if (shown) {
    lower_status_window();
    write_at(12, 17, kWhite, kLightGray, " Standard errors: %5.1f%% computed. ",
             total > 0 ? 100.0 * static_cast<double>(done) / static_cast<double>(total) : 100.0);
  }
  return interrupt_asked() != 0;
}

// var and unknown of every branch from the sites: all at once when the
// rows read as a tree, else one combination after another. 1 done, 2
// interrupted.
int branch_variances_from_sites(const SiteWeights& sw, int branches, std::vector<double>& var,
                                std::vector<char>& unknown) {
  const int64_t pairs = static_cast<int64_t>(sw.n) * (sw.n - 1) / 2;
  const bool shown = pairs * sw.sites >= site_sums_shown_from;
  const SiteTick tick = [shown](int64_t done, int64_t total) {
    return site_sums_tick(done, total, shown);
  };
  int got = tree_site_variances(sw, var, unknown, tick);
  if (got == 0) {
    var.assign(static_cast<size_t>(branches), 0.0);
    unknown.assign(static_cast<size_t>(branches), 0);
    std::vector<float> c(static_cast<size_t>(pairs));
    got = 1;
    for (int m = 0; m < branches && got == 1; ++m) {
      size_t a = 0;
      for (int i = 0; i < sw.n; ++i)
        for (int j = i + 1; j < sw.n; ++j, ++a)
          c[a] = branch[m][i] == branch[m][j] ? 0.0f : coeff(i, j, m);
      bool no_value = false;
      got = combination_site_variance(sw, c, var[m], no_value, tick);
      unknown[m] = no_value;
    }
  }
  if (shown) write_at(12, 17, kWhite, kLightGray, "%s", Blank);
  return got;
}

// The full form's errors of every branch from the held site weights, with
// the screen and the state the file's branch by branch path leaves.
int full_errors_from_sites(int branches) {
  std::vector<double> var;
  std::vector<char> unknown;
  if (branch_variances_from_sites(*covariance_from_sites(), branches, var, unknown) == 2) return 2;
  for (int b = 0; b < branches; ++b) {
    Sd[b] = standard_error(var[b], unknown[b]);
    upper_status_window();
    write_at(41, 11, kLightCyan, kCyan, " Branch %d is done! ", b + 1);
  }
  ComputeBranches = 1;
  calculate_l(branches - 1);
  ComputeBranches = 0;
  length = Le[branches - 1];
  sd_length = Sd[branches - 1];
  write_at(41, 11, kLightCyan, kCyan, "%20s", "");
  return 1;
}

}  // namespace

int64_t show_site_sums_from(int64_t pair_sites) {
  const int64_t before = site_sums_shown_from;
  site_sums_shown_from = pair_sites;
  return before;
}

long long poll_reports_from(long long terms) {
  const long long before = poll_from_terms;
  poll_from_terms = terms;
  return before;
}

int get_length_and_sd() {
  only_length();
  if (VarType != kVarRough && VarType != kVarFullFile) return 1;
  if (weight_on_saturated_pair()) return 2;
  double sum = 0.0;
  if (!variance_from_file(sum)) return 0;
  sd_length = sum > 0.0 ? static_cast<float>(std::sqrt(sum)) : 0.0f;
  return 1;
}

namespace {

// The full forms of a report's branches from the held file, a block of
// branches at a time on the pool; each its own sum, with the coefficients
// calculate_l gives, so each is the bits of the branch-by-branch sum.
struct HeldBranchForms {
  std::vector<double> form;
  std::vector<PairCoefficients> scratch;  // one per slot, taken on this thread
};

void sum_branch_forms(HeldBranchForms& h, int from, int to) {
  plat::parallel_for(to - from, 1, [&h, from](int lo, int hi, int slot) {
    const int n = number_of_OTU;
    PairCoefficients& c = h.scratch[static_cast<std::size_t>(slot)];
    for (int b = from + lo; b < from + hi; ++b) {
      const std::vector<int8_t>& row = branch[b];
      const BranchCoefficients bc = row_coefficients(row, n, b < n);
      c.pair.clear();
      c.value.clear();
      int32_t k = 0;
      for (int i = 0; i < n; ++i) {
        const float* ti = bc.table[code_index(row[i])];
        for (int j = i + 1; j < n; ++j, ++k)
          if (ti[code_index(row[j])] != 0.0f) {
            c.pair.push_back(k);
            c.value.push_back(ti[code_index(row[j])]);
          }
      }
      h.form[static_cast<std::size_t>(b)] = held_full_form(c);
    }
  });
}

bool forms_on_the_pool() {
  return VarType == kVarFullFile && plat::thread_count() > 1 && full_form_from_memory();
}

}  // namespace

int l_and_sdl_from_file() {
  const int branches = 2 * number_of_OTU - 3;
  make_room(Le, branches);
  make_room(Sd, branches);
  lengths_of_every_branch(branches);
  if (VarType == kVarFullFile && covariance_from_sites()) return full_errors_from_sites(branches);
  const bool with_sd = VarType == kVarRough || VarType == kVarFullFile;
  const bool polls = with_sd && covariance_terms_of_report(branches) >= poll_from_terms;
  int status = 1;
  HeldBranchForms held;
  const bool pooled = forms_on_the_pool();
  const int block = 4 * plat::thread_count();
  if (pooled) {
    held.form.assign(static_cast<std::size_t>(branches), 0.0);
    const std::size_t m = static_cast<std::size_t>(number_of_OTU) * (number_of_OTU - 1) / 2;
    held.scratch.resize(static_cast<std::size_t>(plat::thread_count()));
    for (PairCoefficients& c : held.scratch) {
      c.pair.reserve(m);
      c.value.reserve(m);
    }
  }
  ComputeBranches = 1;
  for (int b = 0; b < branches; ++b) {
    if (polls && status && interrupt_asked()) {
      write_at(41, 11, kLightCyan, kCyan, "%20s", "");
      ComputeBranches = 0;
      return 2;
    }
    if (pooled && status && b % block == 0)
      sum_branch_forms(held, b, std::min(branches, b + block));
    // After one failed read the file is not tried again for this report.
    if (with_sd && status) {
      calculate_l(b);
      length = Le[b];
      sd_length = 0.0f;
      if (!weight_on_saturated_pair()) {
        double sum = 0.0;
        // The held file read as the branch-by-branch sum would read it.
        const bool read = pooled ? full_form_from_memory() != 0 : variance_from_file(sum) != 0;
        if (pooled && read) sum = held.form[static_cast<std::size_t>(b)];
        if (!read)
          status = 0;
        else
          sd_length = sum > 0.0 ? static_cast<float>(std::sqrt(sum)) : 0.0f;
      }
    }
    Sd[b] = with_sd && status ? sd_length : 0.0f;
    upper_status_window();
    write_at(41, 11, kLightCyan, kCyan, " Branch %d is done! ", b + 1);
  }
  // As after the branch by branch sums: the last branch's coefficients in
  // l_y, its length and standard error in length and sd_length.
  if (!with_sd || !status) calculate_l(branches - 1);
  length = Le[branches - 1];
  sd_length = Sd[branches - 1];
  write_at(41, 11, kLightCyan, kCyan, "%20s", "");
  ComputeBranches = 0;
  return status;
}

int branch_not_estimable(int b) {
  const int n = number_of_OTU;
  const auto& row = branch[b];
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (row[i] != row[j] && pair_without_variance(i, j) && coeff(i, j, b) != 0.0f) return 1;
  return 0;
}

namespace {

// Le as the other paths sum it, Sd from the sites. 0 when some pair skips
// a site, 2 interrupted.
int site_path_for_large_tree(int branches) {
  SiteWeights sw;
  if (!make_site_weights(sw)) return 0;
  std::vector<double> var;
  std::vector<char> unknown;
  if (branch_variances_from_sites(sw, branches, var, unknown) == 2) return 2;
  lengths_of_every_branch(branches);
  for (int m = 0; m < branches; ++m) Sd[m] = standard_error(var[m], unknown[m]);
  return 1;
}

}  // namespace

int l_and_sdl_for_large_tree() {
  const int n = number_of_OTU;
  const int branches = 2 * n - 3;
  make_room(Le, branches);
  make_room(Sd, branches);
  write_at(12, 17, kWhite, kLightGray, "%s", Blank);
  if (const int got = site_path_for_large_tree(branches)) return got;

  PairSites sites(n);
  const int m_pairs = sites.pairs();
  // coeff() recounts a row per call; the table is the same values, once.
  std::vector<std::vector<float>> c(static_cast<size_t>(branches),
                                    std::vector<float>(static_cast<size_t>(m_pairs)));
  for (int m = 0; m < branches; ++m)
    for (int a = 0; a < m_pairs; ++a) {
      const int i = sites.first(a), j = sites.second(a);
      c[m][a] = branch[m][i] == branch[m][j] ? 0.0f : coeff(i, j, m);
    }
  std::vector<char> unknown(static_cast<size_t>(branches), 0);

  const float M = static_cast<float>(n * (n - 1)) * 0.5f;
  const float total = 0.5f * M * (M + 1.0f);
  float done = 0.0f;
  std::vector<int> users;
  users.reserve(static_cast<size_t>(branches));
  for (int a = 0; a < m_pairs; ++a) {
    if (interrupt_asked()) return 2;
    const int i = sites.first(a), j = sites.second(a);
    for (int k = 0; k < branches; ++k) Le[k] = Le[k] + c[k][a] * d[i][j];
    const bool a_flagged = pair_without_variance(i, j);
    for (int b = a; b < m_pairs; ++b) {
      done = done + 1.0f;
      users.clear();
      for (int m = 0; m < branches; ++m)
        if (c[m][a] != 0.0f && c[m][b] != 0.0f) users.push_back(m);
      if (users.empty()) continue;
      bool finite = true;
      const double cv = sites.cov(a, b, finite);
      const bool no_value =
          !finite || a_flagged || pair_without_variance(sites.first(b), sites.second(b));
      const double f = b == a ? 1.0 : 2.0;
      for (int m : users) {
        if (no_value) {
          unknown[m] = 1;
          continue;
        }
        Sd[m] = static_cast<float>(Sd[m] + static_cast<double>(c[m][a]) * c[m][b] * f * cv);
      }
    }
    lower_status_window();
    write_at(12, 17, kWhite, kLightGray, " Covariance matrix: %5.2f%% computed.      ",
             done * 100.0f / total);
  }
  for (int m = 0; m < branches; ++m) {
    if (unknown[m] || !std::isfinite(Sd[m]) || Sd[m] < 0.0f)
      Sd[m] = 0.0f;
    else
      Sd[m] = std::sqrt(Sd[m]);
  }
  return 1;
}

}  // namespace fen
