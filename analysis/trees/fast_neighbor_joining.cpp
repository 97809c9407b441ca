#include "analysis/trees/fast_neighbor_joining.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FAST_NJ_AVX2 1
#endif

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/screen_text.h"
#include "analysis/trees/neighbor_joining.h"

namespace fen {

namespace {

using Exact = __int128;

// Number of bits needed for values below x (x >= 1).
int bits_for(double x) {
  int b = 0;
  while (std::ldexp(1.0, b) < x) ++b;
  return b;
}

// A float as an integer count of 2^unit. Exact whenever the float is no
// finer than the unit; finer ones (only with an absurd range of values)
// are rounded to the nearest unit.
Exact to_units(float x, int unit) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const int biased = static_cast<int>((bits >> 23) & 0xff);
  uint32_t mant = bits & 0x7fffff;
  int e = -149;
  if (biased != 0) {
    mant |= 0x800000;
    e = biased - 150;
  }
  const int shift = e - unit;
  Exact v = 0;
  if (shift >= 0)
    v = static_cast<Exact>(mant) << shift;
  else if (shift > -40)
    v = (static_cast<Exact>(mant) + (static_cast<Exact>(1) << (-shift - 1))) >> -shift;
  return (bits >> 31) ? -v : v;
}

// Smallest r2 * row[k] - rd[k] over k in [from, to). A retired row has
// rd = -infinity and so never counts.
double row_min_plain(const float* row, const double* rd, double r2, int from, int to) {
  double m = std::numeric_limits<double>::infinity();
  for (int k = from; k < to; ++k) {
    const double t = r2 * row[k] - rd[k];
    m = t < m ? t : m;
  }
  return m;
}

#ifdef FAST_NJ_AVX2
__attribute__((target("avx2,fma"))) double row_min_avx2(const float* row, const double* rd,
                                                        double r2, int from, int to) {
  const double inf = std::numeric_limits<double>::infinity();
  int k = from;
  double m = inf;
  for (; k < to && (k & 7); ++k) {
    const double t = r2 * row[k] - rd[k];
    m = t < m ? t : m;
  }
  __m256d m0 = _mm256_set1_pd(inf), m1 = m0;
  const __m256d vr2 = _mm256_set1_pd(r2);
  for (; k + 8 <= to; k += 8) {
    const __m256 f = _mm256_load_ps(row + k);
    const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(f));
    const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(f, 1));
    // r2 * d is exact in double, so the fused form rounds like the plain one.
    m0 = _mm256_min_pd(m0, _mm256_fmsub_pd(vr2, lo, _mm256_loadu_pd(rd + k)));
    m1 = _mm256_min_pd(m1, _mm256_fmsub_pd(vr2, hi, _mm256_loadu_pd(rd + k + 4)));
  }
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, _mm256_min_pd(m0, m1));
  for (double l : lanes) m = l < m ? l : m;
  for (; k < to; ++k) {
    const double t = r2 * row[k] - rd[k];
    m = t < m ? t : m;
  }
  return m;
}

#endif

using RowMin = double (*)(const float*, const double*, double, int, int);

RowMin pick_row_min() {
#ifdef FAST_NJ_AVX2
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return row_min_avx2;
#endif
  return row_min_plain;
}

// Float storage whose rows start on 32-byte boundaries: the vector holds
// a few spare cells and the packed matrix starts at the first aligned one.
struct AlignedMatrix {
  std::vector<float> store;
  float* base = nullptr;
  void reset(std::size_t count) {
    store.assign(count + 8, 0.0f);
    auto p = reinterpret_cast<std::uintptr_t>(store.data());
    base = store.data() + ((32 - (p & 31)) & 31) / sizeof(float);
  }
};

// The active rows of d packed in row order, each row contiguous and
// aligned; retired rows stay until the next repacking.
struct Builder {
  FMatrix* src = &d;  // the distances being joined
  int n = 0;
  int unit = 0;
  double largest = 0;  // |d| never grows: a mean is not above its parts
  RowMin row_min = row_min_plain;
  AlignedMatrix mem;
  int stride = 0;
  int count = 0;
  std::vector<int> row_of;
  std::vector<char> live;
  std::vector<Exact> sum;
  std::vector<double> rounded;
  int retired = 0;

  float* row(int c) { return mem.base + static_cast<std::size_t>(c) * stride; }

  double to_double(Exact v) const { return std::ldexp(static_cast<double>(v), unit); }

  void pack_from_d() {
    stride = (n + 7) & ~7;
    count = n;
    mem.reset(static_cast<std::size_t>(n) * stride);
    row_of.resize(n);
    live.assign(n, 1);
    sum.assign(n, 0);
    rounded.assign(stride + 8, -std::numeric_limits<double>::infinity());
    for (int c = 0; c < n; ++c) {
      row_of[c] = c;
      float* out = row(c);
      const std::vector<float>& in = (*src)[c];
      Exact s = 0;
      for (int k = 0; k < n; ++k) {
        out[k] = in[k];
        if (k != c) s += to_units(in[k], unit);
      }
      sum[c] = s;
      rounded[c] = to_double(s);
    }
  }

  // Drops the retired places; rows keep their order.
  void repack() {
    std::vector<int> keep;
    for (int c = 0; c < count; ++c)
      if (live[c]) keep.push_back(c);
    const int m = static_cast<int>(keep.size());
    const int new_stride = (m + 7) & ~7;
    AlignedMatrix fresh;
    fresh.reset(static_cast<std::size_t>(m) * new_stride);
    for (int a = 0; a < m; ++a) {
      const float* from = row(keep[a]);
      float* to = fresh.base + static_cast<std::size_t>(a) * new_stride;
      for (int b = 0; b < m; ++b) to[b] = from[keep[b]];
    }
    std::vector<int> new_row_of(m);
    std::vector<Exact> new_sum(m);
    std::vector<double> new_rounded(new_stride + 8, -std::numeric_limits<double>::infinity());
    for (int a = 0; a < m; ++a) {
      new_row_of[a] = row_of[keep[a]];
      new_sum[a] = sum[keep[a]];
      new_rounded[a] = rounded[keep[a]];
    }
    mem = std::move(fresh);
    stride = new_stride;
    count = m;
    row_of = std::move(new_row_of);
    sum = std::move(new_sum);
    rounded = std::move(new_rounded);
    live.assign(m, 1);
    retired = 0;
  }

  // The pair (c1 < c2, places) with the smallest S, ties to the pair
  // scanned last.
  void best_pair(int r, int& c1, int& c2) {
    const double r2 = r - 2;
    std::vector<double> least(count, std::numeric_limits<double>::infinity());
    double m = std::numeric_limits<double>::infinity();
    double top_sum = 0;
    for (int j = 0; j < count; ++j) {
      if (!live[j]) continue;
      top_sum = std::max(top_sum, std::fabs(rounded[j]));
      least[j] = row_min(row(j), rounded.data(), r2, j + 1, count) - rounded[j];
      m = least[j] < m ? least[j] : m;
    }
    // Every computed S is within a few roundings of its exact value.
    const double eps = 8.0 * std::ldexp(r2 * largest + 2.0 * top_sum, -53);
    const double limit = m + 2.0 * eps;
    Exact best = 0;
    bool have = false;
    for (int j = 0; j < count; ++j) {
      if (!live[j] || !(least[j] <= limit)) continue;
      const float* dj = row(j);
      for (int k = j + 1; k < count; ++k) {
        if (!live[k]) continue;
        const double s = (r2 * dj[k] - rounded[k]) - rounded[j];
        if (!(s <= limit)) continue;
        const Exact exact = static_cast<Exact>(r - 2) * to_units(dj[k], unit) - sum[j] - sum[k];
        if (!have || exact <= best) {
          best = exact;
          c1 = j;
          c2 = k;
          have = true;
        }
      }
    }
  }

  // Row c2 is merged into c1 (places); d has already been merged.
  void merge(int c1, int c2) {
    const int o1 = row_of[c1];
    Exact s1 = 0;
    for (int k = 0; k < count; ++k) {
      if (!live[k] || k == c1 || k == c2) continue;
      float* rk = row(k);
      const float h = (*src)[row_of[k]][o1];
      sum[k] += to_units(h, unit) - to_units(rk[c1], unit) - to_units(rk[c2], unit);
      rounded[k] = to_double(sum[k]);
      rk[c1] = h;
      const float g = (*src)[o1][row_of[k]];
      row(c1)[k] = g;
      s1 += to_units(g, unit);
    }
    row(c1)[c1] = (*src)[o1][o1];
    sum[c1] = s1;
    rounded[c1] = to_double(s1);
    live[c2] = 0;
    rounded[c2] = -std::numeric_limits<double>::infinity();
    ++retired;
    if (retired > 8 && retired * 8 > count) repack();
  }
};

void show_progress(const char* text) {
  write_at(12, 17, kLightRed, kLightGray, "%s", Blank);
  if (text) write_at(12, 17, kLightRed, kLightGray, "%s", text);
}

// The same steps on caller-given storage, for threads that must not touch
// the program's state.
struct Storage {
  FMatrix& d;
  ChMatrix& branch;
  std::vector<int16_t>& work;
  std::vector<int16_t>& cluster;
};

void fix_offspring_in(Storage& s, int a, int b) {
  const int n = static_cast<int>(s.d.size());
  const int pairs[2][2] = {{a, b}, {b, a}};
  for (const auto& pq : pairs) {
    const int x = pq[0], q = pq[1];
    if (s.work[x] < n) {
      std::vector<int8_t>& row = s.branch[x];
      for (int i = 0; i < n; ++i) row[i] = s.cluster[i] == x ? 1 : s.cluster[i] == q ? 2 : 3;
    } else if (s.work[x] < 2 * n - 3) {
      std::vector<int8_t>& row = s.branch[s.work[x]];
      for (int i = 0; i < n; ++i)
        if (s.cluster[i] == q) row[i] = 4;
    }
  }
}

// The plain mean of the two joined rows, d[c1][c2] not taken off.
void merge_d_in(FMatrix& m, int c1, int c2) {
  const int n = static_cast<int>(m.size());
  for (int k = 0; k < n; ++k) {
    const float h = static_cast<float>((static_cast<double>(m[c1][k]) + m[c2][k]) * 0.5);
    m[k][c1] = h;
    m[c1][k] = h;
  }
}

void finish_tree_in(Storage& s, int p) {
  const int n = static_cast<int>(s.d.size());
  int x = -1, y = -1;
  for (int k = 0; k < n; ++k) {
    if (s.work[k] < 0 || s.work[k] == p) continue;
    if (x < 0)
      x = k;
    else
      y = k;
  }
  fix_offspring_in(s, x, y);
  s.work[x] = static_cast<int16_t>(2 * n - 3);
  s.work[y] = -1;
  int u = -1, v = -1;
  for (int k = 0; k < n; ++k) {
    if (s.work[k] < 0) continue;
    if (u < 0)
      u = k;
    else
      v = k;
  }
  fix_offspring_in(s, u, v);
}

}  // namespace

int fast_NJ_tree(FMatrix& dist, ChMatrix& tree, std::vector<int16_t>& work_rows,
                 std::vector<int16_t>& clusters) {
  const int n = static_cast<int>(dist.size());
  if (n < 4) return 0;
  double largest = 0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      const float v = dist[i][k];
      if (!std::isfinite(v)) return -1;
      largest = std::max(largest, static_cast<double>(std::fabs(v)));
    }
  work_rows.resize(static_cast<std::size_t>(n));
  clusters.resize(static_cast<std::size_t>(n));
  Storage s{dist, tree, work_rows, clusters};
  for (int r = 0; r < n; ++r) {
    s.work[r] = static_cast<int16_t>(r);
    s.cluster[r] = static_cast<int16_t>(r);
  }

  static const RowMin row_min = pick_row_min();
  Builder b;
  b.src = &dist;
  b.n = n;
  b.row_min = row_min;
  b.largest = largest;
  const int top = largest > 0 ? std::ilogb(largest) + 1 : 0;
  b.unit = top + bits_for(3.0 * n) - 125;
  b.pack_from_d();

  for (int cycle = 0; cycle <= n - 4; ++cycle) {
    const int p = n + cycle;
    int a1 = 0, a2 = 1;
    b.best_pair(n - cycle, a1, a2);
    const int c1 = b.row_of[a1], c2 = b.row_of[a2];

    merge_d_in(dist, c1, c2);
    b.merge(a1, a2);

    std::vector<int8_t>& parent = tree[p];
    for (int i = 0; i < n; ++i) parent[i] = s.cluster[i] == c1 ? 1 : s.cluster[i] == c2 ? 2 : 3;
    fix_offspring_in(s, c1, c2);
    s.work[c1] = static_cast<int16_t>(p);
    s.work[c2] = -1;
    if (cycle == n - 4) finish_tree_in(s, p);

    const int16_t l1 = s.cluster[c1], l2 = s.cluster[c2];
    for (int i = 0; i < n; ++i)
      if (s.cluster[i] == l1 || s.cluster[i] == l2) s.cluster[i] = static_cast<int16_t>(c1);
  }
  return 1;
}

int fast_NJ_tree() {
  const int n = number_of_OTU;
  if (n < 4) return 0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k)
      // Not a number or infinite: only the step-by-step scan knows what to do.
      if (!std::isfinite(d[i][k])) return NJ_tree();
  if (NJTree == 1) {
    lower_status_window();
    show_progress("  Computing NJ-tree  ");
  }
  const int built = fast_NJ_tree(d, branch, work, cluster);
  if (NJTree == 1) show_progress(nullptr);
  return built;
}

}  // namespace fen
