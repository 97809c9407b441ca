/*
 * Holds the adopted tree's averages, split index and S as one set, plus a single waiting quick D.
 * A rearrangement puts its D there, the screening test reads it without using it up, and taking it
 * empties the slot so that it cannot be applied to a later tree.
 */
#include "analysis/search/incremental_s.h"

#include <cmath>
#include <limits>

#include "analysis/search/difference_test.h"

namespace fen {

SubtreeAverages ME_averages;

namespace {
double ME_S = 0;
double pending_delta = std::numeric_limits<double>::quiet_NaN();
}  // namespace

int adopt_ME_averages() {
  // The old table goes first: two of them at once would double the peak.
  drop_ME_averages();
  ME_splits = index_splits(branch, number_of_OTU);
  ME_averages = build_subtree_averages(branch, d, number_of_OTU);
  ME_S = ME_averages.ok ? S_of_tree(ME_averages) : 0;
  return ME_averages.ok;
}

void drop_ME_averages() {
  ME_splits = SplitIndex{};
  ME_averages = SubtreeAverages{};
  ME_S = 0;
  pending_delta = std::numeric_limits<double>::quiet_NaN();
}

double candidate_delta(int bran1, int bran2) {
  if (!ME_averages.ok || ME_averages.n != number_of_OTU)
    return std::numeric_limits<double>::quiet_NaN();
  return delta_S(ME_averages, branch, bran1, bran2);
}

void set_candidate_rows(int bran1, int bran2) {
  pending_delta = candidate_delta(bran1, bran2);
}

void set_candidate_delta(double D) {
  pending_delta = D;
}

int candidate_clearly_worse() {
  return !std::isnan(pending_delta) && pending_delta >= screening_margin() ? 1 : 0;
}

double take_candidate_delta() {
  const double D = pending_delta;
  pending_delta = std::numeric_limits<double>::quiet_NaN();
  return D;
}

double quick_D_error_bound() {
  // The tiny constant keeps the bound above zero when ME_S is 0, as after a failed build.
  return 2e-6 * std::fabs(ME_S) + 1e-30;
}

double screening_margin() {
  return quick_D_error_bound() - static_cast<double>(adoption_tolerance());
}

}  // namespace fen
