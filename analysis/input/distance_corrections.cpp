/*
 * Turns the observed proportions of differences between two sequences into a corrected distance
 * and its derivatives with respect to those proportions. correct() picks the formula by
 * DistanceType and passes on just the inputs it needs. A formula first checks that its logarithm
 * or power has a positive argument, and otherwise returns an undefined result instead of a number.
 * For the Tamura-Nei forms, tn93_constants must first prepare the constants from the base
 * frequencies.
 */
#include "analysis/input/distance_corrections.h"

#include <cmath>

#include "analysis/input/correction_names.h"

namespace fen {

namespace {

// An infinite shape is refused too: the power would be 1 and the value infinity times zero. NaN
// fails the first comparison.
bool usable_shape(double a) {
  return a > 0.0 && std::isfinite(a);
}

Corrected undefined() {
  return Corrected{};
}

// The value and the derivative of -ln w (a = 0) or a (w^(-1/a) - 1): the
// derivative with respect to w is -1/w or -w^(-1/a)/w, returned positive.
struct Term {
  double value, slope;
};
Term log_term(double w) {
  return {-std::log(w), 1.0 / w};
}
// Needs w > 0, which the callers check. With w = 0.5 and a = 1 the power is 2, the value 1 and the
// slope 4. A small a can overflow the power, hence the isfinite tests on the finished distances.
Term gamma_term(double w, double a) {
  const double power = std::pow(w, -1.0 / a);
  return {a * (power - 1.0), power / w};
}

Corrected tn93_any(double P1, double P2, double Q, const Tn93Constants& g, double a, bool gamma) {
  if (gamma && !usable_shape(a)) return undefined();
  const double w1 = 1.0 - P1 * g.r1 - Q * g.c1;
  const double w2 = 1.0 - P2 * g.r2 - Q * g.c2;
  const double w3 = 1.0 - Q * g.c3;
  const bool has1 = g.k1 > 0.0, has2 = g.k2 > 0.0, has3 = g.k3 > 0.0;
  // Only terms in use are checked: a base that does not occur leaves its k at zero and the term is
  // skipped. The negated form also catches NaN.
  if ((has1 && !(w1 > 0.0)) || (has2 && !(w2 > 0.0)) || (has3 && !(w3 > 0.0))) return undefined();
  auto term = [&](double w) { return gamma ? gamma_term(w, a) : log_term(w); };
  Corrected c;
  double dq = 0.0;
  if (has1) {
    const Term t = term(w1);
    c.d += g.k1 * t.value;
    // The factors k1 and r1 = 1/k1 cancel, so the slope alone is the derivative by P1; the same
    // holds for P2 below.
    c.grad[0] = t.slope;
    dq += g.k1 * g.c1 * t.slope;
  }
  if (has2) {
    const Term t = term(w2);
    c.d += g.k2 * t.value;
    c.grad[1] = t.slope;
    dq += g.k2 * g.c2 * t.slope;
  }
  if (has3) {
    const Term t = term(w3);
    c.d += g.k3 * t.value;
    dq += g.k3 * g.c3 * t.slope;
  }
  c.grad[2] = dq;
  c.defined = std::isfinite(c.d);
  return c;
}

}  // namespace

// Takes counts or frequencies, since they are divided by their sum. With equal bases k1, k2 and k3
// are 0.25, r1 and r2 are 4, c1 and c2 are 1 and c3 is 2.
Tn93Constants tn93_constants(double a, double c, double g, double t) {
  Tn93Constants k;
  const double total = a + c + g + t;
  if (total > 0.0) {
    k.gA = a / total;
    k.gC = c / total;
    k.gG = g / total;
    k.gT = t / total;
  }
  const double gR = k.gA + k.gG, gY = k.gC + k.gT;
  if (k.gA > 0.0 && k.gG > 0.0) {
    k.k1 = 2.0 * k.gA * k.gG / gR;
    k.r1 = 1.0 / k.k1;
    k.c1 = 1.0 / (2.0 * gR);
  }
  if (k.gC > 0.0 && k.gT > 0.0) {
    k.k2 = 2.0 * k.gC * k.gT / gY;
    k.r2 = 1.0 / k.k2;
    k.c2 = 1.0 / (2.0 * gY);
  }
  if (gR > 0.0 && gY > 0.0) {
    k.k3 = 2.0 * (gR * gY - k.gA * k.gG * gY / gR - k.gC * k.gT * gR / gY);
    k.c3 = 1.0 / (2.0 * gR * gY);
  }
  return k;
}

// The number of entries of x that correct() reads for this type; the two switches must agree.
int proportions_used(int type) {
  switch (type) {
    case kDistKimura:
    case kDistKimuraGamma:
      return 2;
    case kDistTamuraNei:
    case kDistTamuraNeiGamma:
      return 3;
    default:
      return 1;
  }
}

Corrected proportion_of_differences(double p) {
  Corrected c;
  c.d = p;
  c.grad[0] = 1.0;
  c.defined = std::isfinite(p);
  return c;
}

// With b = 0.75 and p = 0.3 the logarithm's argument is 0.6, so d is about 0.383 and the
// derivative 1.667. From p = b on the distance is undefined.
Corrected poisson_form(double p, double b) {
  if (!(b > 0.0) || !(p / b < 1.0)) return undefined();
  Corrected c;
  c.d = -b * std::log(1 - p / b);
  c.grad[0] = 1.0 / (1.0 - p / b);
  c.defined = true;
  return c;
}

Corrected gamma_poisson(double p, double a) {
  // p = 1 would raise zero to a negative power.
  if (p >= 1 || !usable_shape(a)) return undefined();
  Corrected c;
  c.d = a * (std::pow(1 - p, -1 / a) - 1);
  c.grad[0] = std::pow(1.0 - p, -(a + 1.0) / a);
  c.defined = std::isfinite(c.d);
  return c;
}

// With P = Q = 0.1, w is 0.7 and u is 0.8, which gives d of about 0.234.
Corrected kimura(double P, double Q) {
  if (!(2 * P + Q < 1 && 2 * Q < 1)) return undefined();
  Corrected c;
  c.d = -0.5 * std::log((1 - 2 * P - Q) * std::sqrt(1 - 2 * Q));
  const double w = 1.0 - 2.0 * P - Q, u = 1.0 - 2.0 * Q;
  c.grad[0] = 1.0 / w;
  c.grad[1] = 1.0 / (2.0 * w) + 1.0 / (2.0 * u);
  c.defined = true;
  return c;
}

Corrected jukes_cantor_gamma(double p, double a) {
  const double w = 1.0 - 4.0 * p / 3.0;
  if (!(w > 0.0) || !usable_shape(a)) return undefined();
  const Term t = gamma_term(w, a);
  Corrected c;
  c.d = 0.75 * t.value;
  // The 0.75 cancels against the 4/3 in w.
  c.grad[0] = t.slope;
  c.defined = std::isfinite(c.d);
  return c;
}

Corrected kimura_gamma(double P, double Q, double a) {
  const double w = 1.0 - 2.0 * P - Q, u = 1.0 - 2.0 * Q;
  if (!(w > 0.0 && u > 0.0) || !usable_shape(a)) return undefined();
  const Term tw = gamma_term(w, a), tu = gamma_term(u, a);
  Corrected c;
  // a/2 [w^(-1/a) - 1] + a/4 [u^(-1/a) - 1] is the same as the usual form.
  c.d = 0.5 * tw.value + 0.25 * tu.value;
  c.grad[0] = tw.slope;
  c.grad[1] = 0.5 * (tw.slope + tu.slope);
  c.defined = std::isfinite(c.d);
  return c;
}

Corrected tamura_nei(double P1, double P2, double Q, const Tn93Constants& g) {
  return tn93_any(P1, P2, Q, g, 0.0, false);
}

Corrected tamura_nei_gamma(double P1, double P2, double Q, const Tn93Constants& g, double a) {
  return tn93_any(P1, P2, Q, g, a, true);
}

// b matters only to the Poisson and Jukes-Cantor types, which share one formula and differ by the
// b passed in. An unknown type gives an undefined result.
Corrected correct(int type, const double* x, double b, double a, const Tn93Constants& g) {
  switch (type) {
    case kDistProportion:
      return proportion_of_differences(x[0]);
    case kDistPoisson:
    case kDistJukesCantor:
      return poisson_form(x[0], b);
    case kDistKimura:
      return kimura(x[0], x[1]);
    case kDistGammaPoisson:
      return gamma_poisson(x[0], a);
    case kDistJukesCantorGamma:
      return jukes_cantor_gamma(x[0], a);
    case kDistKimuraGamma:
      return kimura_gamma(x[0], x[1], a);
    case kDistTamuraNei:
      return tamura_nei(x[0], x[1], x[2], g);
    case kDistTamuraNeiGamma:
      return tamura_nei_gamma(x[0], x[1], x[2], g, a);
    default:
      return undefined();
  }
}

}  // namespace fen
