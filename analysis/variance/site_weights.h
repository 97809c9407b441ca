// The stored sites as the variance sums from the sites read them: each
// site's OTUs as small state codes, and every pair's weight of each kind of
// difference (the correction's derivative). With every pair using every
// site, c'Vc of any combination c of the distances is then
//   (1/L) [ (1/L) sum_s y(s)^2 - m^2 ],  y(s) = sum_a c_a w_a(kind at s),
//   m = sum_a c_a mean_a.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace fen {

struct SiteWeights {
  int n = 0;
  int32_t sites = 0;
  double L = 0.0;  // every site, the constant ones too
  int states = 0;
  int kinds = 1;              // kinds of difference the correction tells apart
  std::vector<uint8_t> code;  // site-major: code[s * n + i]
  // kind[x * states + y]: 0 the same state, else 1 + the kind of difference
  // in the correction's order of proportions.
  std::vector<uint8_t> kind;
  // Four per pair in pair order: 0, then the weight of each kind. All 0 for
  // a pair whose correction has no finite value (`defined` 0).
  std::vector<double> w;
  std::vector<double> mean;  // per pair: sum over kinds of weight x proportion
  std::vector<uint8_t> defined;
  // Per site its most common state and the OTUs that differ from it (in
  // OTU order, minor[minor_from[s] .. minor_from[s + 1]]): pairs of two
  // OTUs in the common state differ nowhere and are never visited.
  std::vector<uint8_t> common;
  std::vector<uint32_t> minor_from;
  std::vector<uint16_t> minor;
};

// Memory per pair the weights and the sums over a tree take, about.
constexpr long long kSiteWeightBytesPerPair = 96;

// Builds them for the current data and DistanceType. False where the sums
// do not apply: some stored character is ambiguous (so some pair skips a
// site), no site at all, or an unknown correction.
bool make_site_weights(SiteWeights& out);

// 1 when pair a (pair order) gives no finite variance: its correction is
// undefined, or the distances or covariances flagged it.
bool pair_weightless(const SiteWeights& sw, int a, int i, int j);

// c'Vc of one combination (c per pair in pair order). `unknown` when c puts
// weight on a pair without a finite variance (var 0 then). Sites run on all
// threads in fixed blocks added in order, so the result is the same on any
// number of threads. `tick(done, total)` runs on the calling thread between
// blocks; true stops. Returns 1 done, 2 stopped.
using SiteTick = std::function<bool(int64_t done, int64_t total)>;
int combination_site_variance(const SiteWeights& sw, const std::vector<float>& c, double& var,
                              bool& unknown, const SiteTick& tick = {});

// The weights of a job whose full covariance file would not fit, held until
// the next save of covariances or reset.
void hold_site_weights(SiteWeights&& sw);
const SiteWeights* held_site_weights();  // null when none are held
void forget_site_weights();

// Sites per block of the sums: their order of additions.
constexpr int32_t kSiteBlock = 32;

}  // namespace fen
