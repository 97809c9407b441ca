// The stored sites as seen by each pair of OTUs, packed into bit masks, and
// the covariance formulas over the sites that a quartet can use. Shared by
// the scratch-file writer and the on-demand standard errors.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/input/distance_corrections.h"

namespace fen {

// One pair's view of the stored sites: bit s set in `skip` when either OTU is
// ambiguous at site s, in `ts` / `tv` at a transition / transversion (every
// other difference counts as a transversion, which is all the
// single-parameter corrections need: differ = ts | tv).
struct PairMask {
  std::vector<uint64_t> skip, ts, tv;
  std::vector<uint64_t> tsr;  // the purine (A-G) part of ts; Tamura-Nei forms only
  // For the corrections whose covariance is formed from their derivatives:
  // the pair's own correction over its own sites, which is the one a
  // quartet needs whenever the other pair skips no further site.
  long skipped = 0;
  Corrected own;
};

void pair_mask(int i, int j, PairMask& m);

// Cov(d of pair a, d of pair b) under DistanceType. `finite` turns false
// when the formula has no finite value (no usable site, a proportion at or
// beyond saturation); the value is then 0.
double quartet_covariance(const PairMask& a, const PairMask& b, bool& finite);

// Every pair in pair order with its mask, built once (on demand when all of
// them would not fit in memory).
class PairSites {
 public:
  explicit PairSites(int n);
  int pairs() const { return static_cast<int>(first_.size()); }
  int first(int a) const { return first_[a]; }
  int second(int a) const { return second_[a]; }
  double cov(int a, int b, bool& finite);

 private:
  std::vector<int> first_, second_;
  std::vector<PairMask> masks_;  // empty when built on demand
  PairMask ma_, mb_;
  int ma_pair_ = -1, mb_pair_ = -1;
};

// 1 when pair (i, j) has no finite variance (flagged by compute_distances
// or found so while covariances were computed).
int pair_without_variance(int i, int j);

}  // namespace fen
