// Each distance correction as a function of the proportions it uses,
// returning the distance and its partial derivatives with respect to those
// proportions: the distances, the delta-method covariances and any other
// use of the derivatives take them from here.
#pragma once

#include <cstdint>

namespace fen {

// A corrected distance. `defined` is false at saturation (a logarithm or
// power argument at or below 0, or a parameter out of range); d and the
// derivatives then mean nothing.
struct Corrected {
  double d = 0.0;
  // With respect to p; to P (transitions) and Q (transversions); or to P1
  // (purine transitions), P2 (pyrimidine transitions) and Q, as the
  // correction uses them.
  double grad[3] = {0.0, 0.0, 0.0};
  bool defined = false;
};

// Frequencies of A, C, G and T (or U) and the constants of the Tamura-Nei
// formula made from them. A term whose weight is 0 (a base missing from the
// data, so that its kind of change cannot occur) is left out.
struct Tn93Constants {
  double gA = 0.25, gC = 0.25, gG = 0.25, gT = 0.25;
  double k1 = 0.0, k2 = 0.0, k3 = 0.0;  // weights of the three logarithms
  double c1 = 0.0, c2 = 0.0, c3 = 0.0;  // Q's factor in each argument: 1/2gR, 1/2gY, 1/2gRgY
  double r1 = 0.0, r2 = 0.0;            // P1's and P2's factors: 1/k1, 1/k2
};

// The constants from counts of A, C, G, T; equal frequencies when all are 0.
Tn93Constants tn93_constants(double a, double c, double g, double t);

// How many proportions the correction of a DistanceType uses (1, 2 or 3).
int proportions_used(int type);

Corrected proportion_of_differences(double p);
// -b ln(1 - p/b): amino-acid Poisson (b = 1) and Jukes-Cantor (b = 0.75).
Corrected poisson_form(double p, double b);
// a[(1 - p)^(-1/a) - 1].
Corrected gamma_poisson(double p, double a);
// -1/2 ln[(1 - 2P - Q) sqrt(1 - 2Q)].
Corrected kimura(double P, double Q);
// 3/4 a[(1 - 4p/3)^(-1/a) - 1].
Corrected jukes_cantor_gamma(double p, double a);
// a/2 [(1 - 2P - Q)^(-1/a) + 1/2 (1 - 2Q)^(-1/a) - 3/2].
Corrected kimura_gamma(double P, double Q, double a);
// -k1 ln w1 - k2 ln w2 - k3 ln w3, with w1 = 1 - P1/k1 - Q/2gR,
// w2 = 1 - P2/k2 - Q/2gY, w3 = 1 - Q/2gRgY.
Corrected tamura_nei(double P1, double P2, double Q, const Tn93Constants& g);
// a [k1 (w1^(-1/a) - 1) + k2 (w2^(-1/a) - 1) + k3 (w3^(-1/a) - 1)].
Corrected tamura_nei_gamma(double P1, double P2, double Q, const Tn93Constants& g, double a);

// The correction of `type` (1..9) at the proportions x[0..used-1]; b is
// Const, a is Gamma. Undefined for an unknown type.
Corrected correct(int type, const double* x, double b, double a, const Tn93Constants& g);

}  // namespace fen
