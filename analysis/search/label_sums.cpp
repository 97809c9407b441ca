/*
 * Computes a 64-bit label for an OTU and XORs the labels of the row cells whose code matches. One
 * of two implementations, plain or AVX2, is chosen once at start-up and called through a pair of
 * function pointers. Both give the same sums, because XOR does not depend on order and the AVX2
 * versions hand their last cells to the plain ones.
 */
#include "analysis/search/label_sums.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LABEL_SUMS_AVX2 1
#endif

#include <cstring>

namespace fen {

namespace {

// XOR of the labels of the cells with a code in [lo, hi], and the four
// codes' sums at once: every neighbour repair needs them for a whole row.
struct LabelSums {
  uint64_t (*between)(const int8_t* r, const uint64_t* l, int n, int lo, int hi);
  void (*by_code)(const int8_t* r, const uint64_t* l, int n, uint64_t h[5]);
};

uint64_t between_plain(const int8_t* r, const uint64_t* l, int n, int lo, int hi) {
  uint64_t h = 0;
  // Subtracting the comparison from 0 gives a mask of all ones for a match and 0 otherwise, so the
  // loop needs no branch.
  for (int i = 0; i < n; ++i) h ^= l[i] & (0 - static_cast<uint64_t>(r[i] >= lo && r[i] <= hi));
  return h;
}

void by_code_plain(const int8_t* r, const uint64_t* l, int n, uint64_t h[5]) {
  uint64_t h1 = 0, h2 = 0, h3 = 0, h4 = 0;
  for (int i = 0; i < n; ++i) {
    const int8_t c = r[i];
    const uint64_t li = l[i];
    h1 ^= li & (0 - static_cast<uint64_t>(c == 1));
    h2 ^= li & (0 - static_cast<uint64_t>(c == 2));
    h3 ^= li & (0 - static_cast<uint64_t>(c == 3));
    h4 ^= li & (0 - static_cast<uint64_t>(c == 4));
  }
  // XORed in, not assigned: the caller must clear h for a fresh sum, and by_code_avx2 relies on
  // this to add its tail.
  h[1] ^= h1;
  h[2] ^= h2;
  h[3] ^= h3;
  h[4] ^= h4;
}

#ifdef LABEL_SUMS_AVX2
typedef long long Quad __attribute__((vector_size(32)));

__attribute__((target("avx2"))) inline Quad codes_at(const int8_t* r) {
  int32_t four;
  // Reads exactly four codes, at any alignment; callers must have four cells left.
  std::memcpy(&four, r, sizeof four);
  return reinterpret_cast<Quad>(_mm256_cvtepi8_epi64(_mm_cvtsi32_si128(four)));
}

__attribute__((target("avx2"))) inline Quad labels_at(const uint64_t* l) {
  Quad q;
  std::memcpy(&q, l, sizeof q);
  return q;
}

__attribute__((target("avx2"))) uint64_t xor_lanes(Quad q) {
  return static_cast<uint64_t>(q[0] ^ q[1] ^ q[2] ^ q[3]);
}

__attribute__((target("avx2"))) uint64_t between_avx2(const int8_t* r, const uint64_t* l, int n,
                                                      int lo, int hi) {
  // Widening the limits by one turns the inclusive range into strict comparisons: for lo 1 and hi
  // 2 the limits are 0 and 3, which admit 1 and 2.
  const Quad below = {lo - 1, lo - 1, lo - 1, lo - 1}, above = {hi + 1, hi + 1, hi + 1, hi + 1};
  Quad acc{};
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const Quad c = codes_at(r + i);
    acc ^= labels_at(l + i) & ((c > below) & (above > c));
  }
  // With n = 10 the loop takes cells 0 to 7 and the plain version the last two.
  return xor_lanes(acc) ^ between_plain(r + i, l + i, n - i, lo, hi);
}

__attribute__((target("avx2"))) void by_code_avx2(const int8_t* r, const uint64_t* l, int n,
                                                  uint64_t h[5]) {
  const Quad one = {1, 1, 1, 1}, two = one + one, three = two + one, four = two + two;
  Quad a1{}, a2{}, a3{}, a4{};
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const Quad c = codes_at(r + i), li = labels_at(l + i);
    a1 ^= li & (c == one);
    a2 ^= li & (c == two);
    a3 ^= li & (c == three);
    a4 ^= li & (c == four);
  }
  h[1] ^= xor_lanes(a1);
  h[2] ^= xor_lanes(a2);
  h[3] ^= xor_lanes(a3);
  h[4] ^= xor_lanes(a4);
  by_code_plain(r + i, l + i, n - i, h);
}

#endif

LabelSums choose_label_sums() {
#ifdef LABEL_SUMS_AVX2
  // Needed before the query because this runs during static initialisation.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return {between_avx2, by_code_avx2};
#endif
  return {between_plain, by_code_plain};
}

const LabelSums label_sums = choose_label_sums();

}  // namespace

uint64_t otu_label(int otu) {
  // The multipliers are odd and the xor-shifts reversible modulo 2^64, so different OTUs get
  // different labels, though XORs of groups could still coincide.
  uint64_t z = static_cast<uint64_t>(otu) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t label_sum_between(const int8_t* row, const uint64_t* labels, int n, int lo, int hi) {
  return label_sums.between(row, labels, n, lo, hi);
}

void label_sums_by_code(const int8_t* row, const uint64_t* labels, int n, uint64_t h[5]) {
  label_sums.by_code(row, labels, n, h);
}

}  // namespace fen
