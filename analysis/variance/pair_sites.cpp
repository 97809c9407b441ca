/*
 * Packs what each pair of OTUs shows at the stored sites into 64-bit words, so that the covariance
 * of two pairs' distances comes from counting the bits of ANDed masks. Two masks give joint counts
 * over the sites both pairs can use, and these go into a closed formula or, for corrections that
 * supply derivatives, into the delta method. The pair list keeps all masks or rebuilds two at a
 * time, by their total size. Masks hold only while DistanceType, DataType, seq_length and the
 * stored sites stay unchanged.
 */
#include "analysis/variance/pair_sites.h"

#include <bit>
#include <cmath>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_values.h"
#include "analysis/driver/out_of_memory.h"
#include "analysis/input/correction_names.h"
#include "analysis/input/distance_estimation.h"

namespace fen {

namespace {

// All masks in memory up to this size; beyond it each is rebuilt when needed.
constexpr double kMaskBudgetBytes = 256.0 * 1024 * 1024;

// p and q count transitions and transversions, 1 for the first pair and 2 for the second. In pq
// the first pair has the transition and the second the transversion.
struct QuartetCounts {
  long e = 0;  // sites skipped for the quartet
  long p1 = 0, q1 = 0, p2 = 0, q2 = 0;
  long pp = 0, pq = 0, qp = 0, qq = 0;
};

// Hardware popcount where the processor has it, picked at load time.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define VX_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define VX_POPCOUNT_CLONES
#endif

VX_POPCOUNT_CLONES QuartetCounts count_two_parameter(const PairMask& a, const PairMask& b) {
  QuartetCounts k;
  const size_t words = a.skip.size();
  for (size_t w = 0; w < words; ++w) {
    const uint64_t skip = a.skip[w] | b.skip[w];
    // Bits past the last site are set here, since skip is 0 there; this has no effect because use
    // is only ANDed with masks that are 0 there too.
    const uint64_t use = ~skip;
    k.e += std::popcount(skip);
    k.p1 += std::popcount(a.ts[w] & use);
    k.q1 += std::popcount(a.tv[w] & use);
    k.p2 += std::popcount(b.ts[w] & use);
    k.q2 += std::popcount(b.tv[w] & use);
    // The joint counts need no use mask: pair_mask sets at most one of skip, ts and tv at a site,
    // so a difference in both pairs means neither skips it.
    k.pp += std::popcount(a.ts[w] & b.ts[w]);
    k.pq += std::popcount(a.ts[w] & b.tv[w]);
    k.qp += std::popcount(a.tv[w] & b.ts[w]);
    k.qq += std::popcount(a.tv[w] & b.tv[w]);
  }
  return k;
}

// The joint counts of two pairs over the quartet's usable sites, by the
// kinds of difference a correction tells apart (1 to 3 of them).
struct JointCounts {
  long e = 0;
  long a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
  long ab[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

// Kinds: purine transitions, pyrimidine transitions, transversions.
VX_POPCOUNT_CLONES JointCounts count_three_kinds(const PairMask& a, const PairMask& b) {
  JointCounts k;
  const size_t words = a.skip.size();
  for (size_t w = 0; w < words; ++w) {
    const uint64_t skip = a.skip[w] | b.skip[w];
    const uint64_t use = ~skip;
    // tsr lies within ts, so the three kinds share no site. It is empty unless pair_mask ran for a
    // three-kind correction, so other masks must not come here.
    const uint64_t ar = a.tsr[w], ay = a.ts[w] & ~ar, av = a.tv[w];
    const uint64_t br = b.tsr[w], by = b.ts[w] & ~br, bv = b.tv[w];
    k.e += std::popcount(skip);
    k.a[0] += std::popcount(ar & use);
    k.a[1] += std::popcount(ay & use);
    k.a[2] += std::popcount(av & use);
    k.b[0] += std::popcount(br & use);
    k.b[1] += std::popcount(by & use);
    k.b[2] += std::popcount(bv & use);
    k.ab[0][0] += std::popcount(ar & br);
    k.ab[0][1] += std::popcount(ar & by);
    k.ab[0][2] += std::popcount(ar & bv);
    k.ab[1][0] += std::popcount(ay & br);
    k.ab[1][1] += std::popcount(ay & by);
    k.ab[1][2] += std::popcount(ay & bv);
    k.ab[2][0] += std::popcount(av & br);
    k.ab[2][1] += std::popcount(av & by);
    k.ab[2][2] += std::popcount(av & bv);
  }
  return k;
}

// Differences only: kept in p1, p2 and pp.
VX_POPCOUNT_CLONES QuartetCounts count_differences(const PairMask& a, const PairMask& b) {
  QuartetCounts k;
  const size_t words = a.skip.size();
  for (size_t w = 0; w < words; ++w) {
    const uint64_t skip = a.skip[w] | b.skip[w];
    const uint64_t use = ~skip;
    const uint64_t da = a.ts[w] | a.tv[w], db = b.ts[w] | b.tv[w];
    k.e += std::popcount(skip);
    k.p1 += std::popcount(da & use);
    k.p2 += std::popcount(db & use);
    k.pp += std::popcount(da & db);
  }
  return k;
}

// Brings the counters to one layout. With one kind the q counts are 0, so the entries past kinds
// stay 0.
JointCounts joint_counts(const PairMask& a, const PairMask& b, int kinds) {
  if (kinds == 3) return count_three_kinds(a, b);
  const QuartetCounts q = kinds == 2 ? count_two_parameter(a, b) : count_differences(a, b);
  JointCounts k;
  k.e = q.e;
  k.a[0] = q.p1;
  k.a[1] = q.q1;
  k.b[0] = q.p2;
  k.b[1] = q.q2;
  k.ab[0][0] = q.pp;
  k.ab[0][1] = q.pq;
  k.ab[1][0] = q.qp;
  k.ab[1][1] = q.qq;
  return k;
}

// The correction at a pair's proportions over L usable sites.
Corrected correction_at(const long* counts, int kinds, double L) {
  double x[3] = {0.0, 0.0, 0.0};
  for (int c = 0; c < kinds; ++c) x[c] = static_cast<double>(counts[c]) / L;
  // Only the Tamura-Nei forms read the base frequencies.
  const Tn93Constants g = kinds == 3 ? data_tn93_constants() : Tn93Constants{};
  return correct(DistanceType, x, Const, Gamma, g);
}

// The delta-method covariance from the corrections' derivatives: the
// multinomial covariance of the two pairs' proportions over the quartet's
// sites, Cov(x, y) = (N(x and y)/L' - x y) / L', weighted by the derivatives.
double delta_covariance(const PairMask& a, const PairMask& b, bool& finite) {
  const int kinds = proportions_used(DistanceType);
  const JointCounts k = joint_counts(a, b, kinds);
  const double L = static_cast<double>(seq_length) - static_cast<double>(k.e);
  if (!(L > 0.0)) {
    finite =
        a.own.defined && b.own.defined && seq_length - a.skipped > 0 && seq_length - b.skipped > 0;
    return 0.0;
  }
  // k.e is the size of the union of both skip sets, so when it equals a.skipped the other pair
  // skips nothing further. If a skips sites 3 and 7 and b only 7, k.e is 2: a.own is reused and b
  // is corrected anew.
  const Corrected ga = k.e == a.skipped ? a.own : correction_at(k.a, kinds, L);
  const Corrected gb = k.e == b.skipped ? b.own : correction_at(k.b, kinds, L);
  if (!ga.defined || !gb.defined) return 0.0;
  double joint = 0.0, ma = 0.0, mb = 0.0;
  for (int x = 0; x < kinds; ++x) {
    ma += ga.grad[x] * (static_cast<double>(k.a[x]) / L);
    mb += gb.grad[x] * (static_cast<double>(k.b[x]) / L);
    for (int y = 0; y < kinds; ++y)
      joint += ga.grad[x] * gb.grad[y] * (static_cast<double>(k.ab[x][y]) / L);
  }
  // For one kind with derivative 1, L 100, 20 differences in each pair and 10 shared, this is (0.1
  // - 0.2 * 0.2) / 100 = 0.0006.
  const double v = (joint - ma * mb) / L;
  if (!std::isfinite(v)) return 0.0;
  finite = true;
  return v;
}

}  // namespace

namespace {

// type() of every pair of characters, for the DataType it was built under,
// and whether a transition is one between purines.
struct TypeTable {
  int16_t data_type = -1;
  int8_t kind[256][256];
  bool purine[256];
};
TypeTable type_table;

// Rebuilds the table when DataType has changed since the last call. The fill is not locked, so the
// first call after a change must come from one thread.
const TypeTable& types() {
  if (type_table.data_type != DataType) {
    for (int x = 0; x < 256; ++x) {
      for (int y = 0; y < 256; ++y)
        type_table.kind[x][y] =
            static_cast<int8_t>(type(static_cast<char>(x), static_cast<char>(y)));
      const int b = base_index(static_cast<char>(x));
      type_table.purine[x] = b == 0 || b == 2;
    }
    type_table.data_type = DataType;
  }
  return type_table;
}

// A range test: it relies on the corrections with derivatives having consecutive numbers up to
// kLastCorrection.
bool uses_derivatives(int type) {
  return type >= kDistJukesCantorGamma && type <= kLastCorrection;
}

}  // namespace

void pair_mask(int i, int j, PairMask& m) {
  const int32_t sites = number_of_polysites;
  const size_t words = (static_cast<size_t>(sites) + 63) / 64;
  m.skip.assign(words, 0);
  m.ts.assign(words, 0);
  m.tv.assign(words, 0);
  const int kinds = proportions_used(DistanceType);
  const bool purines = uses_derivatives(DistanceType) && kinds == 3;
  if (purines)
    m.tsr.assign(words, 0);
  else
    m.tsr.clear();
  const TypeTable& t = types();
  for (int32_t s = 0; s < sites; ++s) {
    const auto& row = seq[static_cast<size_t>(s)];
    const uint64_t bit = uint64_t{1} << (s % 64);
    const unsigned char x = static_cast<unsigned char>(row[i]);
    switch (t.kind[x][static_cast<unsigned char>(row[j])]) {
      case -1:
        m.skip[s / 64] |= bit;
        break;
      case 1:
        m.ts[s / 64] |= bit;
        // One character is enough to tell, as both ends of a transition are in the same class.
        if (purines && t.purine[x]) m.tsr[s / 64] |= bit;
        break;
      case 2:
        m.tv[s / 64] |= bit;
        break;
      default:
        break;
    }
  }
  m.skipped = 0;
  for (uint64_t w : m.skip) m.skipped += std::popcount(w);
  m.own = Corrected{};
  if (uses_derivatives(DistanceType)) {
    const double L = static_cast<double>(seq_length) - static_cast<double>(m.skipped);
    if (L > 0.0) {
      long counts[3] = {0, 0, 0};
      for (size_t w = 0; w < words; ++w) {
        const uint64_t differ = m.ts[w] | m.tv[w];
        if (kinds == 1) {
          counts[0] += std::popcount(differ);
        } else if (kinds == 2) {
          counts[0] += std::popcount(m.ts[w]);
          counts[1] += std::popcount(m.tv[w]);
        } else {
          counts[0] += std::popcount(m.tsr[w]);
          counts[1] += std::popcount(m.ts[w] & ~m.tsr[w]);
          counts[2] += std::popcount(m.tv[w]);
        }
      }
      m.own = correction_at(counts, kinds, L);
    }
  }
}

// Swapping a and b gives the same covariance up to rounding, and passing one pair twice gives its
// variance: then pp equals p1, and pq is 0.
double quartet_covariance(const PairMask& a, const PairMask& b, bool& finite) {
  // Cleared first, so that an early return of 0 reports no finite value unless its branch sets
  // finite itself.
  finite = false;
  if (uses_derivatives(DistanceType)) return delta_covariance(a, b, finite);
  const QuartetCounts k =
      DistanceType == kDistKimura ? count_two_parameter(a, b) : count_differences(a, b);
  // Constant sites are not stored: they count in L' as identical sites.
  const double L = static_cast<double>(seq_length) - static_cast<double>(k.e);
  if (!(L > 0.0)) {
    // Two pairs that share no usable site are estimated from different
    // sites: covariance 0. A pair with no site of its own has no variance.
    auto own_sites = [](const PairMask& m) {
      long skipped = 0;
      for (uint64_t w : m.skip) skipped += std::popcount(w);
      return static_cast<double>(seq_length) - static_cast<double>(skipped);
    };
    finite = own_sites(a) > 0.0 && own_sites(b) > 0.0;
    return 0.0;
  }
  double v = 0.0;
  if (DistanceType == kDistKimura) {
    const double P1 = k.p1 / L, Q1 = k.q1 / L, P2 = k.p2 / L, Q2 = k.q2 / L;
    const double PP = k.pp / L, PQ = k.pq / L, QP = k.qp / L, QQ = k.qq / L;
    const double w1 = 1.0 - 2.0 * P1 - Q1, w2 = 1.0 - 2.0 * P2 - Q2;
    const double u1 = 1.0 - 2.0 * Q1, u2 = 1.0 - 2.0 * Q2;
    // w and u are the arguments of the Kimura logarithms. Testing for > 0 inside the negation also
    // turns away NaN.
    if (!(w1 > 0.0 && w2 > 0.0 && u1 > 0.0 && u2 > 0.0)) return 0.0;
    // A and B are the derivatives of the distance by the transition and the transversion
    // proportion; they weight the four covariances below.
    const double A1 = 1.0 / w1, A2 = 1.0 / w2;
    const double B1 = 1.0 / (2.0 * w1) + 1.0 / (2.0 * u1);
    const double B2 = 1.0 / (2.0 * w2) + 1.0 / (2.0 * u2);
    v = (A1 * A2 * (PP - P1 * P2) + A1 * B2 * (PQ - P1 * Q2) + B1 * A2 * (QP - Q1 * P2) +
         B1 * B2 * (QQ - Q1 * Q2)) /
        L;
  } else {
    const double p1 = k.p1 / L;
    const double p2 = k.p2 / L;
    const double p12 = k.pp / L;
    // With p1 0.2, p2 0.1 and p12 0.05 this is 0.03; over 300 sites the plain proportion's
    // covariance is then 0.0001.
    const double num = p12 - p1 * p2;
    switch (DistanceType) {
      case kDistProportion:
        v = num / L;
        break;
      case kDistPoisson:
      case kDistJukesCantor: {
        const double b = Const;
        // 1 / f is the derivative of -b ln(1 - p / b); with b 0.75 and p1 0.3, f1 is 0.6. A
        // proportion that reaches b has no logarithm and returns 0 with finite false.
        const double f1 = 1.0 - p1 / b, f2 = 1.0 - p2 / b;
        if (!(b > 0.0 && f1 > 0.0 && f2 > 0.0)) return 0.0;
        v = num / (L * f1 * f2);
        break;
      }
      case kDistGammaPoisson: {
        const double g = Gamma;
        if (!(g > 0.0 && p1 < 1.0 && p2 < 1.0)) return 0.0;
        // The derivative of the gamma distance is (1 - p)^-e. With g 1, e is 2, so p1 0.5 puts
        // 0.25 into the denominator.
        const double e = (g + 1.0) / g;
        double den = L * std::pow(1.0 - p1, e);
        den = den * std::pow(1.0 - p2, e);
        v = num / den;
        break;
      }
      default:
        return 0.0;
    }
  }
  if (!std::isfinite(v)) return 0.0;
  finite = true;
  return v;
}

PairSites::PairSites(int n) {
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      first_.push_back(i);
      second_.push_back(j);
    }
  const double words = (static_cast<double>(number_of_polysites) + 63) / 64;
  // Bytes for each word position: three masks of 8 bytes, or four when tsr is kept. The product is
  // taken in double so that it cannot overflow an integer.
  const double per_word = proportions_used(DistanceType) == 3 ? 32.0 : 24.0;
  // Leaving masks_ empty is what tells cov to build masks on demand.
  if (static_cast<double>(pairs()) * words * per_word > kMaskBudgetBytes) return;
  try {
    masks_.resize(static_cast<size_t>(pairs()));
  } catch (const std::bad_alloc&) {
    out_of_memory(1);
  }
  for (int a = 0; a < pairs(); ++a) pair_mask(first_[a], second_[a], masks_[a]);
}

// In the on-demand case each argument has its own one-mask cache, so a loop that holds a fixed and
// runs over b builds a's mask once and only b's anew. The calls then change the object, so one
// PairSites cannot serve several threads at once.
double PairSites::cov(int a, int b, bool& finite) {
  if (!masks_.empty()) return quartet_covariance(masks_[a], masks_[b], finite);
  if (ma_pair_ != a) {
    pair_mask(first_[a], second_[a], ma_);
    ma_pair_ = a;
  }
  if (mb_pair_ != b) {
    pair_mask(first_[b], second_[b], mb_);
    mb_pair_ = b;
  }
  return quartet_covariance(ma_, mb_, finite);
}

}  // namespace fen
