// The difference D = S(candidate) - S(ME) as a linear combination of the
// distances, its standard error, and the decision of the test on it.
#pragma once

namespace fen {

// D from the upper triangle of l_y and d; 1 when D < 0. Otherwise also sD
// (0 without variances, or when the quadratic form is not positive).
int compute_difference();

// Like compute_difference, telling also why sD could not be had:
// kDifferenceBetter D < 0; kDifferenceTested sD set; kDifferenceNoFile the
// scratch file is missing, unreadable, short or not this job's (sD 0);
// kDifferenceSaturated D puts weight on a saturated pair (sD 0).
enum DifferenceResult {
  kDifferenceTested = 0,
  kDifferenceBetter = 1,
  kDifferenceNoFile = 2,
  kDifferenceSaturated = 3
};
int difference_and_sd(bool want_sd);

// Two-sided confidence level of D against sD: 1 when sD <= 0.
float difference_confidence(float D, float sD);

// 1 when the confidence level reaches the significance level (the candidate
// can be rejected); compared in single precision, equality is significant.
int is_significant(float Prob, float Significance);

}  // namespace fen
