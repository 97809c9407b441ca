// The difference D = S(candidate) - S(ME) as a linear combination of the
// distances, its standard error, and the decision of the test on it.
#pragma once

namespace fen {

// The noise of D: S_ME and S of a candidate are float sums over the
// n(n-1)/2 pairs, each rounded by about sqrt(n(n-1)/2) * FLT_EPSILON of S
// (measured on tied data: below 1e-7 of S at n = 30, where this gives
// 2.5e-6). Never less than 1e-6 * |S_ME|. A candidate whose D is within
// this of 0 is as good as the ME tree, not better; for n < 1000 it is below
// 1e-4 * |S_ME|, so real improvements larger than that are always adopted.
float adoption_tolerance();

// 1 when a candidate with this D replaces the temporary ME tree: D below
// -adoption_tolerance() and a topology (in branch) not adopted before.
int is_better_tree(float D);

// D from the upper triangle of l_y and d; 1 when it is better (is_better_tree). Otherwise also sD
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

// D and sD whatever the sign of D, for a tree that is tested, not adopted:
// kDifferenceTested, kDifferenceNoFile or kDifferenceSaturated.
int difference_with_sd();

// Two-sided confidence level of D against sD: 1 when sD <= 0.
float difference_confidence(float D, float sD);

// 1 when the confidence level reaches the significance level (the candidate
// can be rejected); compared in single precision, equality is significant.
int is_significant(float Prob, float Significance);

}  // namespace fen
