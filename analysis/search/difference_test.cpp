#include "analysis/search/difference_test.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_values.h"
#include "analysis/search/adopted_trees.h"
#include "analysis/variance/covariance.h"

namespace fen {

float adoption_tolerance() {
  const double n = number_of_OTU;
  const double terms = n * (n - 1.0) / 2.0;
  // Rounding errors of a float sum of M terms add up like a random walk, to
  // about sqrt(M) units of the last place of the sum; never below 1e-6 of S.
  const double relative = std::max(1e-6, static_cast<double>(FLT_EPSILON) * std::sqrt(terms));
  return static_cast<float>(relative * std::fabs(static_cast<double>(S_ME)));
}

int is_better_tree(float D) {
  return D < -adoption_tolerance() && !adopted_before() ? 1 : 0;
}

namespace {

float sum_of_difference() {
  const int n = number_of_OTU;
  float sum = 0.0f;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      sum = static_cast<float>(static_cast<double>(sum) + static_cast<double>(l_y[i][j]) * d[i][j]);
  return sum;
}

int sd_of_difference() {
  if (VarType == kVarOnDemand || VarType == kVarNone) return kDifferenceTested;
  double form = 0.0;
  if (!variance_from_file(form)) return kDifferenceNoFile;
  // A pair without a finite variance makes the whole form meaningless.
  if (weight_on_saturated_pair()) return kDifferenceSaturated;
  sD = form > 0.0 ? static_cast<float>(std::sqrt(form)) : 0.0f;
  return kDifferenceTested;
}

}  // namespace

int difference_and_sd(bool want_sd) {
  D = 0.0f;
  sD = 0.0f;
  D = sum_of_difference();
  if (is_better_tree(D)) return kDifferenceBetter;
  if (!want_sd) return kDifferenceTested;
  return sd_of_difference();
}

int difference_with_sd() {
  sD = 0.0f;
  D = sum_of_difference();
  return sd_of_difference();
}

int compute_difference() {
  return difference_and_sd(true) == kDifferenceBetter ? 1 : 0;
}

float difference_confidence(float D, float sD) {
  if (!(sD > 0.0f)) return 1.0f;
  const float z = D / sD;
  return confidence_level(z);
}

int is_significant(float Prob, float Significance) {
  return Prob >= Significance ? 1 : 0;
}

}  // namespace fen
