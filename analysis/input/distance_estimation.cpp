#include "analysis/input/distance_estimation.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_values.h"
#include "analysis/driver/out_of_memory.h"
#include "analysis/driver/progress.h"
#include "analysis/driver/screen_text.h"
#include "analysis/input/correction_names.h"

namespace fen {

namespace {

char upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Purines 1, pyrimidines 2, anything else 0.
int base_class(char c) {
  switch (upper(c)) {
    case 'A':
    case 'G':
      return 1;
    case 'C':
    case 'T':
    case 'U':
      return 2;
    default:
      return 0;
  }
}

// OTU-major copies of the stored sites: a pair's two rows are read straight
// through instead of striding across every site row. In `code` ambiguous
// characters become 0 and states their upper-case letter, so equality is one
// compare; `cls` holds each state's base class for the transition test.
struct CodedSites {
  std::vector<uint8_t> code, cls;
};

CodedSites code_sites(int n, int32_t sites, bool with_classes) {
  CodedSites k;
  const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(sites);
  try {
    k.code.resize(cells);
    if (with_classes) k.cls.resize(cells);
  } catch (const std::bad_alloc&) {
    out_of_memory(1);
  }
  for (int32_t s = 0; s < sites; ++s) {
    const std::vector<char>& row = seq[static_cast<std::size_t>(s)];
    for (int i = 0; i < n; ++i) {
      char c = row[static_cast<std::size_t>(i)];
      std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(sites) +
                       static_cast<std::size_t>(s);
      k.code[at] = ambiguous(c) ? 0 : static_cast<uint8_t>(upper(c));
      if (with_classes) k.cls[at] = static_cast<uint8_t>(base_class(c));
    }
  }
  return k;
}

struct PairCounts {
  int32_t skipped = 0;      // c: sites where either character is ambiguous
  int32_t differences = 0;  // m: differing states
  int32_t transitions = 0;
  int32_t transversions = 0;
  int32_t purine_transitions = 0;  // A-G, counted only for the Tamura-Nei forms
};

// What a pair's count tells apart: differences only; transitions from
// transversions; and purine from pyrimidine transitions as well.
enum Kinds { kDifferences = 0, kClasses = 1, kPurines = 2 };

Kinds kinds_of(int type) {
  switch (type) {
    case kDistKimura:
    case kDistKimuraGamma:
      return kClasses;
    case kDistTamuraNei:
    case kDistTamuraNeiGamma:
      return kPurines;
    default:
      return kDifferences;
  }
}

// Sites are counted in blocks of a fixed length with byte counters (no
// block can overflow them), which lets the compiler count 16 or 32 sites
// per instruction; the few sites after the last block are counted singly.
constexpr int32_t kBlock = 240;

struct ByteCounts {
  uint8_t c = 0, m = 0, t = 0, r = 0;
};

template <int kKinds>
ByteCounts count_sites(const uint8_t* x, const uint8_t* y, const uint8_t* cx, const uint8_t* cy,
                       int32_t len) {
  uint8_t c = 0, m = 0, t = 0, r = 0;
  for (int32_t s = 0; s < len; ++s) {
    uint8_t amb = static_cast<uint8_t>((x[s] == 0) | (y[s] == 0));
    uint8_t diff = static_cast<uint8_t>((x[s] != y[s]) & (amb ^ 1));
    c = static_cast<uint8_t>(c + amb);
    m = static_cast<uint8_t>(m + diff);
    if constexpr (kKinds >= kClasses) {
      uint8_t ts = static_cast<uint8_t>(diff & (cx[s] == cy[s]) & (cx[s] != 0));
      t = static_cast<uint8_t>(t + ts);
      if constexpr (kKinds == kPurines) r = static_cast<uint8_t>(r + (ts & (cx[s] == 1)));
    }
  }
  return {c, m, t, r};
}

template <int kKinds>
PairCounts count_pair(const CodedSites& k, int i, int j, int32_t sites) {
  constexpr bool kCls = kKinds >= kClasses;
  const std::size_t row_i = static_cast<std::size_t>(i) * static_cast<std::size_t>(sites);
  const std::size_t row_j = static_cast<std::size_t>(j) * static_cast<std::size_t>(sites);
  const uint8_t* x = k.code.data() + row_i;
  const uint8_t* y = k.code.data() + row_j;
  const uint8_t* cx = kCls ? k.cls.data() + row_i : nullptr;
  const uint8_t* cy = kCls ? k.cls.data() + row_j : nullptr;
  PairCounts p;
  auto add = [&p](const ByteCounts& b) {
    p.skipped += b.c;
    p.differences += b.m;
    p.transitions += b.t;
    p.purine_transitions += b.r;
  };
  int32_t s = 0;
  for (; s + kBlock <= sites; s += kBlock)
    add(count_sites<kKinds>(x + s, y + s, kCls ? cx + s : nullptr, kCls ? cy + s : nullptr,
                            kBlock));
  if (s < sites)
    add(count_sites<kKinds>(x + s, y + s, kCls ? cx + s : nullptr, kCls ? cy + s : nullptr,
                            sites - s));
  p.transversions = p.differences - p.transitions;
  return p;
}

PairCounts count_pair(Kinds kinds, const CodedSites& k, int i, int j, int32_t sites) {
  switch (kinds) {
    case kClasses:
      return count_pair<kClasses>(k, i, j, sites);
    case kPurines:
      return count_pair<kPurines>(k, i, j, sites);
    default:
      return count_pair<kDifferences>(k, i, j, sites);
  }
}

// The corrected distance under `type`, or NaN when the correction is undefined.
double corrected(int type, float b, float a, const PairCounts& k, double comparable,
                 const Tn93Constants& g) {
  double x[3] = {0.0, 0.0, 0.0};
  switch (kinds_of(type)) {
    case kClasses:
      // Counts kept in double precision, as the proportions are formed.
      x[0] = k.transitions / comparable;
      x[1] = k.transversions / comparable;
      break;
    case kPurines:
      x[0] = k.purine_transitions / comparable;
      x[1] = (k.transitions - k.purine_transitions) / comparable;
      x[2] = k.transversions / comparable;
      break;
    default:
      // The older single-proportion corrections store p as a float first.
      x[0] = type <= kDistGammaPoisson ? static_cast<float>(k.differences / comparable)
                                       : k.differences / comparable;
      break;
  }
  // An unknown type gives the proportion, as type 1 does.
  if (type < kDistProportion || type > kLastCorrection) type = kDistProportion;
  const Corrected c = correct(type, x, b, a, g);
  return c.defined ? c.d : std::nan("");
}

double corrected(const PairCounts& k, double comparable, const Tn93Constants& g) {
  return corrected(DistanceType, Const, Gamma, k, comparable, g);
}

}  // namespace

int ambiguous(char nk) {
  switch (upper(nk)) {
    case '-':
    case 'X':
    case '*':
    case '?':
      return 1;
    case 'N':
      return DataType == kNucleotide;
    default:
      return 0;
  }
}

int type(char nk1, char nk2) {
  if (ambiguous(nk1) || ambiguous(nk2)) return -1;
  if (upper(nk1) == upper(nk2)) return 0;
  int c1 = base_class(nk1);
  return c1 != 0 && c1 == base_class(nk2) ? 1 : 2;
}

int base_index(char c) {
  switch (upper(c)) {
    case 'A':
      return 0;
    case 'C':
      return 1;
    case 'G':
      return 2;
    case 'T':
    case 'U':
      return 3;
    default:
      return -1;
  }
}

void count_bases(const char* site, int n) {
  for (int i = 0; i < n; ++i) {
    const int b = base_index(site[i]);
    if (b >= 0) ++base_count[b];
  }
}

Tn93Constants data_tn93_constants() {
  if (base_count[0] + base_count[1] + base_count[2] + base_count[3] == 0)
    for (int32_t s = 0; s < number_of_polysites; ++s)
      count_bases(seq[static_cast<std::size_t>(s)].data(), number_of_OTU);
  return tn93_constants(static_cast<double>(base_count[0]), static_cast<double>(base_count[1]),
                        static_cast<double>(base_count[2]), static_cast<double>(base_count[3]));
}

namespace {

// Sets smaller than this many pair-sites are done in well under a second:
// they show no progress and take no Esc.
int64_t watch_from_pair_sites = 200000000;

// Between rows of a large set: the share done on the status line and Esc.
// False when the user chose to stop.
bool row_done(int row, int n, bool watched) {
  const int64_t rows = n - 1;
  progress(Step::Distances, row + 1, rows);
  if (!watched) return true;
  write_at(12, 17, kWhite, kLightGray, " Distances: %5.1f%% computed. ",
           100.0 * static_cast<double>(row + 1) / static_cast<double>(rows));
  return !interrupt_asked();
}

// `shown`: per-row progress for the command line, and, when `watched`, the
// share done on the screen and Esc.
int fill_rows(bool shown, bool watched) {
  const int n = number_of_OTU;
  const int32_t sites = number_of_polysites;
  const double L = seq_length;
  if (d.size() != static_cast<std::size_t>(n)) d = square_matrix(n);
  if (saturated.size() != static_cast<std::size_t>(n))
    saturated.assign(static_cast<std::size_t>(n),
                     std::vector<uint8_t>(static_cast<std::size_t>(n)));
  for (int i = 0; i < n; ++i) {
    std::fill(d[i].begin(), d[i].end(), 0.0f);
    std::fill(saturated[i].begin(), saturated[i].end(), 0);
  }
  const Kinds kinds = kinds_of(DistanceType);
  CodedSites coded = code_sites(n, sites, kinds != kDifferences);
  const Tn93Constants g = data_tn93_constants();

  int flagged = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      PairCounts k = count_pair(kinds, coded, i, j, sites);
      double comparable = L - k.skipped;
      double v = comparable > 0 ? corrected(k, comparable, g) : std::nan("");
      // Saturated pairs, pairs with nothing to compare and values beyond
      // single precision all get 1.0 and are flagged: none has a finite variance.
      float dist = static_cast<float>(v);
      if (!std::isfinite(dist)) {
        dist = 1.0f;
        saturated[i][j] = saturated[j][i] = 1;
        ++flagged;
      }
      d[i][j] = d[j][i] = dist;
    }
    if (shown && i + 1 < n && !row_done(i, n, watched)) return kDistancesInterrupted;
  }
  return flagged;
}

}  // namespace

int64_t watch_distances_from(int64_t pair_sites) {
  const int64_t before = watch_from_pair_sites;
  watch_from_pair_sites = pair_sites;
  return before;
}

int fill_distances() {
  return fill_rows(false, false);
}

int saturated_pairs() {
  int count = 0;
  for (std::size_t i = 0; i < saturated.size(); ++i)
    for (std::size_t j = i + 1; j < saturated[i].size(); ++j) count += saturated[i][j] != 0;
  return count;
}

SampleSites sample_sites() {
  SampleSites in;
  in.n = number_of_OTU;
  in.sites = number_of_polysites;
  in.type = DistanceType;
  in.Const = Const;
  in.Gamma = Gamma;
  in.g = data_tn93_constants();
  CodedSites coded = code_sites(in.n, in.sites, kinds_of(in.type) != kDifferences);
  in.code = std::move(coded.code);
  in.cls = std::move(coded.cls);
  return in;
}

void weighted_distances(const SampleSites& in, const std::vector<int32_t>& weight, int32_t draws,
                        FMatrix& out) {
  // The sample written out draw by draw: the full fill's counting then runs
  // on it unchanged.
  const bool classes = kinds_of(in.type) != kDifferences;
  int32_t m = 0;
  for (int32_t s = 0; s < in.sites; ++s) m += weight[static_cast<std::size_t>(s)];
  CodedSites k;
  k.code.resize(static_cast<std::size_t>(in.n) * static_cast<std::size_t>(m));
  if (classes) k.cls.resize(k.code.size());
  for (int i = 0; i < in.n; ++i) {
    const std::size_t from = static_cast<std::size_t>(i) * static_cast<std::size_t>(in.sites);
    std::size_t to = static_cast<std::size_t>(i) * static_cast<std::size_t>(m);
    for (int32_t s = 0; s < in.sites; ++s)
      for (int32_t w = weight[static_cast<std::size_t>(s)]; w > 0; --w, ++to) {
        k.code[to] = in.code[from + static_cast<std::size_t>(s)];
        if (classes) k.cls[to] = in.cls[from + static_cast<std::size_t>(s)];
      }
  }
  const Kinds kinds = kinds_of(in.type);
  for (int i = 0; i < in.n; ++i) {
    out[i][i] = 0.0f;
    for (int j = i + 1; j < in.n; ++j) {
      const PairCounts c = count_pair(kinds, k, i, j, m);
      const double comparable = static_cast<double>(draws) - c.skipped;
      const double v =
          comparable > 0 ? corrected(in.type, in.Const, in.Gamma, c, comparable, in.g) : NAN;
      float dist = static_cast<float>(v);
      if (!std::isfinite(dist)) dist = 1.0f;
      out[i][j] = out[j][i] = dist;
    }
  }
}

int compute_distances() {
  progress(Step::Distances, 0, 0);
  const int64_t pairs = static_cast<int64_t>(number_of_OTU) * (number_of_OTU - 1) / 2;
  const bool watched = pairs * number_of_polysites >= watch_from_pair_sites;
  if (watched) lower_status_window();
  int flagged = fill_rows(true, watched);
  if (watched) write_at(12, 17, kWhite, kLightGray, "%s", Blank);
  if (flagged == kDistancesInterrupted) return flagged;
  if (flagged > 0)
    bottom_note(" " + std::to_string(flagged) + (flagged == 1 ? " pair" : " pairs") +
                " saturated or without comparable sites: distance set to 1.0 ");
  else
    bottom_note("");
  return flagged;
}

}  // namespace fen
