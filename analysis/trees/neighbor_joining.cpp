#include "analysis/trees/neighbor_joining.h"

#include <limits>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/screen_text.h"

namespace fen {

namespace {

void show_progress(const char* text) {
  write_at(12, 17, kLightRed, kLightGray, "%s", Blank);
  if (text) write_at(12, 17, kLightRed, kLightGray, "%s", text);
}

// Rows still standing for a cluster, in row order.
void active_rows(std::vector<int>& rows) {
  rows.clear();
  for (int r = 0; r < number_of_OTU; ++r)
    if (work[r] >= 0) rows.push_back(r);
}

// Sum of row[k] over the active rows k other than j, in double; four
// running sums keep the additions from waiting on each other.
double row_sum(const float* row, const double* in, int j, int n) {
  double s[4] = {0, 0, 0, 0};
  auto run = [&](int from, int to) {
    int k = from;
    for (; k + 4 <= to; k += 4)
      for (int u = 0; u < 4; ++u) s[u] += row[k + u] * in[k + u];
    for (; k < to; ++k) s[0] += row[k] * in[k];
  };
  run(0, j);
  run(j + 1, n);
  return (s[0] + s[1]) + (s[2] + s[3]);
}

// Smallest S = r2 * row[k] - rj - priced[k] over k in [from, to), in
// four lanes; an S that is not a number never counts.
double smallest_S(const float* row, const double* priced, double rj, double r2, int from, int to) {
  const double inf = std::numeric_limits<double>::infinity();
  double m[4] = {inf, inf, inf, inf};
  int k = from;
  for (; k + 4 <= to; k += 4)
    for (int u = 0; u < 4; ++u) {
      const double s = r2 * row[k + u] - rj - priced[k + u];
      m[u] = s < m[u] ? s : m[u];
    }
  for (; k < to; ++k) {
    const double s = r2 * row[k] - rj - priced[k];
    m[0] = s < m[0] ? s : m[0];
  }
  const double a = m[0] < m[1] ? m[0] : m[1];
  const double b = m[2] < m[3] ? m[2] : m[3];
  return a < b ? a : b;
}

}  // namespace

int grab_NJ() {
  work = i_vector(number_of_OTU);
  cluster = i_vector(number_of_OTU);
  rowsum = f_vector(number_of_OTU);
  return 1;
}

int free_NJ() {
  std::vector<int16_t>().swap(work);
  std::vector<int16_t>().swap(cluster);
  std::vector<float>().swap(rowsum);
  return 1;
}

void fix_offspring(int a, int b) {
  const int n = number_of_OTU;
  const int pairs[2][2] = {{a, b}, {b, a}};
  for (const auto& pq : pairs) {
    const int x = pq[0], q = pq[1];
    if (work[x] < n) {
      std::vector<int8_t>& row = branch[x];
      for (int i = 0; i < n; ++i) row[i] = cluster[i] == x ? 1 : cluster[i] == q ? 2 : 3;
    } else if (work[x] < 2 * n - 3) {
      std::vector<int8_t>& row = branch[work[x]];
      for (int i = 0; i < n; ++i)
        if (cluster[i] == q) row[i] = 4;
    }
  }
}

// The centre of the tree once three rows remain (p the row just made).
void finish_tree(int p) {
  const int n = number_of_OTU;
  int x = -1, y = -1;
  for (int k = 0; k < n; ++k) {
    if (work[k] < 0 || work[k] == p) continue;
    if (x < 0)
      x = k;
    else
      y = k;
  }
  fix_offspring(x, y);
  work[x] = static_cast<int16_t>(2 * n - 3);
  work[y] = -1;
  int u = -1, v = -1;
  for (int k = 0; k < n; ++k) {
    if (work[k] < 0) continue;
    if (u < 0)
      u = k;
    else
      v = k;
  }
  fix_offspring(u, v);
}

int NJ_tree() {
  const int n = number_of_OTU;
  if (n < 4) return 0;
  if (NJTree == 1) {
    lower_status_window();
    show_progress("  Computing NJ-tree  ");
  }
  for (int r = 0; r < n; ++r) {
    work[r] = static_cast<int16_t>(r);
    cluster[r] = static_cast<int16_t>(r);
  }

  std::vector<int> rows;
  rows.reserve(n);
  // 1 for an active row, 0 for one merged away; and the row sums, where a
  // merged row's -infinity prices it out of every pair.
  std::vector<double> in(n, 1.0), priced(n, 0.0);
  for (int cycle = 0; cycle <= n - 4; ++cycle) {
    const int p = n + cycle;
    const int r = n - cycle;
    active_rows(rows);

    // S is decided on the row sums as summed, in double: rounded to float
    // they would break the tie of complementary pairs (always equal as
    // numbers) at random, and with it the tie rule.
    const double inf = std::numeric_limits<double>::infinity();
    for (int k = 0; k < n; ++k) priced[k] = -inf;
    for (int j : rows) {
      priced[j] = row_sum(d[j].data(), in.data(), j, n);
      rowsum[j] = static_cast<float>(priced[j]);
    }

    // Scan order j, then k; ties go to the pair scanned last, so the pair
    // kept is the last one in the scan whose S is the smallest. The first
    // pair is always kept.
    int c1 = rows[0], c2 = rows[1];
    const double r2 = r - 2;
    double best = r2 * d[c1][c2] - priced[c1] - priced[c2];
    for (std::size_t a = 0; a + 1 < rows.size(); ++a) {
      const int j = rows[a];
      const float* dj = d[j].data();
      const double rj = priced[j];
      // Only a row that can take over is scanned pair by pair.
      if (!(smallest_S(dj, priced.data(), rj, r2, j + 1, n) <= best)) continue;
      for (int k = j + 1; k < n; ++k) {
        const double s = r2 * dj[k] - rj - priced[k];
        if (s <= best) {
          best = s;
          c1 = j;
          c2 = k;
        }
      }
    }

    // The merged row is the plain mean; d[c1][c2] is deliberately not taken off.
    for (int k = 0; k < n; ++k) {
      float h = static_cast<float>((static_cast<double>(d[c1][k]) + d[c2][k]) * 0.5);
      d[k][c1] = h;
      d[c1][k] = h;
    }

    std::vector<int8_t>& parent = branch[p];
    for (int i = 0; i < n; ++i) parent[i] = cluster[i] == c1 ? 1 : cluster[i] == c2 ? 2 : 3;
    fix_offspring(c1, c2);
    work[c1] = static_cast<int16_t>(p);
    work[c2] = -1;
    in[c2] = 0.0;

    if (cycle == n - 4) finish_tree(p);

    const int16_t l1 = cluster[c1], l2 = cluster[c2];
    for (int i = 0; i < n; ++i)
      if (cluster[i] == l1 || cluster[i] == l2) cluster[i] = static_cast<int16_t>(c1);
  }

  if (NJTree == 1) show_progress(nullptr);
  return 1;
}

}  // namespace fen
