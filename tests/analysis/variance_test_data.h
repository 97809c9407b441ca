// Small alignments loaded into the analysis state, and the covariance
// formulas worked out afresh over every site of the alignment (constant
// sites included), independently of the code under test.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "tests/support/temp_folder.h"

namespace vartest {

namespace fs = std::filesystem;

using Folder = vxtest::TempFolder;

inline char up(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
inline bool unknown(char c) {
  c = up(c);
  return c == '-' || c == 'X' || c == 'N' || c == '*' || c == '?';
}

// Sequences evolved along a random tree: a root sequence, each branch
// changing each site with its own probability.
inline std::vector<std::string> evolved(int n, int sites, unsigned seed, double rate) {
  std::mt19937 rng(seed);
  const char bases[] = "ACGT";
  std::uniform_int_distribution<int> base(0, 3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::string> pool{std::string(static_cast<size_t>(sites), 'A')};
  for (char& c : pool[0]) c = bases[base(rng)];
  auto mutate = [&](std::string s) {
    const double p = rate * (0.3 + unit(rng));
    for (char& c : s)
      if (unit(rng) < p) c = bases[base(rng)];
    return s;
  };
  while (static_cast<int>(pool.size()) < n) {
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    const size_t k = pick(rng);
    const std::string parent = pool[k];
    pool[k] = mutate(parent);
    pool.push_back(mutate(parent));
  }
  return pool;
}

// A star: every sequence changed from one root sequence at `own` sites of
// its own, so every pair differs at the same number of sites and every tree
// on them has the same S.
inline std::vector<std::string> star_sequences(int n, int sites, int own, unsigned seed) {
  std::mt19937 rng(seed);
  const char bases[] = "ACGT";
  std::uniform_int_distribution<int> base(0, 3);
  std::string root(static_cast<size_t>(sites), 'A');
  for (char& c : root) c = bases[base(rng)];
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string s = root;
    for (int k = 0; k < own; ++k) {
      char& c = s[static_cast<size_t>((i * own + k) % sites)];
      c = bases[(std::string("ACGT").find(c) + 1 + static_cast<size_t>(base(rng) % 3)) % 4];
    }
    out.push_back(s);
  }
  return out;
}

// A tree to evolve sequences on: edges from parent to child with lengths in
// expected substitutions per site; leaves are nodes 0..n-1, the root is the
// parent that is no edge's child.
struct SimEdge {
  int parent, child;
  double length;
};

// Base frequencies A, C, G, T; rates of purine and pyrimidine transitions
// relative to transversions; rates among sites from a gamma distribution of
// this shape (0: every site at the same rate).
struct SimModel {
  double freq[4];
  double kappa_r, kappa_y;
  double shape;
};

using Matrix4 = std::array<double, 16>;

inline Matrix4 times(const Matrix4& a, const Matrix4& b) {
  Matrix4 c{};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j) c[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
  return c;
}

// exp(Q t) by scaling, a Taylor series and squaring; Q has one expected
// substitution per unit of time.
inline Matrix4 transition_matrix(const SimModel& m, double t) {
  Matrix4 q{};
  double total = 0;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (i == j) continue;
      // A C G T: A-G purines, C-T pyrimidines.
      const bool ag = (i == 0 && j == 2) || (i == 2 && j == 0);
      const bool ct = (i == 1 && j == 3) || (i == 3 && j == 1);
      q[i * 4 + j] = m.freq[j] * (ag ? m.kappa_r : ct ? m.kappa_y : 1.0);
      q[i * 4 + i] -= q[i * 4 + j];
    }
    total -= m.freq[i] * q[i * 4 + i];
  }
  int squarings = 0;
  double scale = t / total;
  while (scale > 0.01) {
    scale /= 2;
    ++squarings;
  }
  Matrix4 term{}, p{};
  for (int i = 0; i < 4; ++i) term[i * 4 + i] = p[i * 4 + i] = 1;
  for (int k = 1; k <= 8; ++k) {
    term = times(term, q);
    for (double& v : term) v *= scale / k;
    for (int c = 0; c < 16; ++c) p[c] += term[c];
  }
  for (int k = 0; k < squarings; ++k) p = times(p, p);
  return p;
}

inline int draw_base(const double* weights, std::mt19937& rng) {
  const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
  double acc = 0;
  for (int b = 0; b < 3; ++b)
    if (u < (acc += weights[b])) return b;
  return 3;
}

// n sequences of the given length evolved down the tree under the model.
inline std::vector<std::string> evolve_on_tree(const std::vector<SimEdge>& edges, int n, int sites,
                                               const SimModel& m, std::mt19937& rng) {
  int nodes = 0, root = -1;
  for (const SimEdge& e : edges) nodes = std::max({nodes, e.parent + 1, e.child + 1});
  for (const SimEdge& e : edges) {
    bool child = false;
    for (const SimEdge& f : edges) child = child || f.child == e.parent;
    if (!child) root = e.parent;
  }
  // Edges in an order where every parent's base is drawn before its children's.
  std::vector<SimEdge> order;
  std::vector<int> frontier{root};
  while (!frontier.empty()) {
    const int v = frontier.back();
    frontier.pop_back();
    for (const SimEdge& e : edges)
      if (e.parent == v) {
        order.push_back(e);
        frontier.push_back(e.child);
      }
  }
  std::vector<Matrix4> fixed;
  if (m.shape <= 0)
    for (const SimEdge& e : order) fixed.push_back(transition_matrix(m, e.length));
  std::gamma_distribution<double> rate(m.shape > 0 ? m.shape : 1.0,
                                       m.shape > 0 ? 1 / m.shape : 1.0);
  const char kBases[] = "ACGT";
  std::vector<std::string> out(static_cast<size_t>(n),
                               std::string(static_cast<size_t>(sites), 'A'));
  std::vector<int> state(static_cast<size_t>(nodes));
  for (int s = 0; s < sites; ++s) {
    const double r = m.shape > 0 ? rate(rng) : 1.0;
    state[static_cast<size_t>(root)] = draw_base(m.freq, rng);
    for (size_t k = 0; k < order.size(); ++k) {
      const Matrix4 p = m.shape > 0 ? transition_matrix(m, r * order[k].length) : fixed[k];
      const int from = state[static_cast<size_t>(order[k].parent)];
      state[static_cast<size_t>(order[k].child)] =
          draw_base(&p[static_cast<size_t>(from) * 4], rng);
    }
    for (int i = 0; i < n; ++i)
      out[static_cast<size_t>(i)][static_cast<size_t>(s)] = kBases[state[static_cast<size_t>(i)]];
  }
  return out;
}

// Nucleotide alignment, one string per OTU. Only the columns that are not
// constant go to seq, as the reader stores them; L counts every column.
inline void load(const std::vector<std::string>& otus) {
  const int n = static_cast<int>(otus.size());
  const int L = static_cast<int>(otus[0].size());
  fen::reset_analysis_state();
  fen::number_of_OTU = static_cast<int16_t>(n);
  fen::DataType = 2;
  fen::ExcludeSites = 2;
  fen::seq_length = L;
  fen::allocate();
  fen::seq.clear();
  for (int s = 0; s < L; ++s) {
    bool constant = !unknown(otus[0][s]);
    for (int i = 1; i < n && constant; ++i)
      constant = !unknown(otus[i][s]) && up(otus[i][s]) == up(otus[0][s]);
    if (constant) continue;
    std::vector<char> row;
    for (int i = 0; i < n; ++i) row.push_back(otus[i][s]);
    fen::seq.push_back(row);
  }
  fen::number_of_polysites = static_cast<int32_t>(fen::seq.size());
  fen::seq.emplace_back(static_cast<size_t>(n), '\0');  // the scratch row
  // The base counts the reader keeps, over every column.
  for (const std::string& o : otus)
    for (char c : o) {
      const char* at = std::strchr("ACGT", up(c) == 'U' ? 'T' : up(c));
      if (at && *at) ++fen::base_count[at - "ACGT"];
    }
}

// 0 same, 1 transition, 2 transversion.
inline int kind(char a, char b) {
  a = up(a);
  b = up(b);
  if (a == b) return 0;
  auto purine = [](char c) { return c == 'A' || c == 'G'; };
  auto pyrimidine = [](char c) { return c == 'C' || c == 'T' || c == 'U'; };
  return (purine(a) && purine(b)) || (pyrimidine(a) && pyrimidine(b)) ? 1 : 2;
}

// Cov(d(i,j), d(k,l)) straight from the delta-method formulas.
inline double naive_cov(const std::vector<std::string>& x, int type, double b, double a, int i,
                        int j, int k, int l) {
  const int L = static_cast<int>(x[0].size());
  double use = 0, p1 = 0, p2 = 0, p12 = 0, P1 = 0, Q1 = 0, P2 = 0, Q2 = 0, PP = 0, PQ = 0, QP = 0,
         QQ = 0;
  for (int s = 0; s < L; ++s) {
    if (unknown(x[i][s]) || unknown(x[j][s]) || unknown(x[k][s]) || unknown(x[l][s])) continue;
    use += 1;
    int u = kind(x[i][s], x[j][s]), v = kind(x[k][s], x[l][s]);
    p1 += u > 0;
    p2 += v > 0;
    p12 += u > 0 && v > 0;
    P1 += u == 1;
    Q1 += u == 2;
    P2 += v == 1;
    Q2 += v == 2;
    PP += u == 1 && v == 1;
    PQ += u == 1 && v == 2;
    QP += u == 2 && v == 1;
    QQ += u == 2 && v == 2;
  }
  for (double* f : {&p1, &p2, &p12, &P1, &Q1, &P2, &Q2, &PP, &PQ, &QP, &QQ}) *f /= use;
  const double num = p12 - p1 * p2;
  switch (type) {
    case 1:
      return num / use;
    case 2:
    case 3:
      return num / (use * (1 - p1 / b) * (1 - p2 / b));
    case 5:
      return num / (use * std::pow(1 - p1, (a + 1) / a) * std::pow(1 - p2, (a + 1) / a));
    case 4: {
      double A1 = 1 / (1 - 2 * P1 - Q1), A2 = 1 / (1 - 2 * P2 - Q2);
      double B1 = 1 / (2 * (1 - 2 * P1 - Q1)) + 1 / (2 * (1 - 2 * Q1));
      double B2 = 1 / (2 * (1 - 2 * P2 - Q2)) + 1 / (2 * (1 - 2 * Q2));
      return (A1 * A2 * (PP - P1 * P2) + A1 * B2 * (PQ - P1 * Q2) + B1 * A2 * (QP - Q1 * P2) +
              B1 * B2 * (QQ - Q1 * Q2)) /
             use;
    }
  }
  return 0;
}

// The newer corrections written out again from their formulas; x holds p;
// P, Q; or P1, P2, Q. freq is A, C, G, T. NaN where undefined.
inline double formula_distance(int type, const double* x, double a, const double* freq) {
  const double nan = std::nan("");
  switch (type) {
    case 6: {
      const double w = 1 - 4 * x[0] / 3;
      return w > 0 ? 0.75 * a * (std::pow(w, -1 / a) - 1) : nan;
    }
    case 7: {
      const double w = 1 - 2 * x[0] - x[1], u = 1 - 2 * x[1];
      return w > 0 && u > 0 ? a / 2 * (std::pow(w, -1 / a) + 0.5 * std::pow(u, -1 / a) - 1.5) : nan;
    }
    case 8:
    case 9: {
      const double gA = freq[0], gC = freq[1], gG = freq[2], gT = freq[3];
      const double gR = gA + gG, gY = gC + gT;
      const double k1 = 2 * gA * gG / gR, k2 = 2 * gT * gC / gY;
      const double k3 = 2 * (gR * gY - gA * gG * gY / gR - gT * gC * gR / gY);
      const double w1 = 1 - gR * x[0] / (2 * gA * gG) - x[2] / (2 * gR);
      const double w2 = 1 - gY * x[1] / (2 * gT * gC) - x[2] / (2 * gY);
      const double w3 = 1 - x[2] / (2 * gR * gY);
      if (!(w1 > 0 && w2 > 0 && w3 > 0)) return nan;
      if (type == 8) return -k1 * std::log(w1) - k2 * std::log(w2) - k3 * std::log(w3);
      auto g = [a](double w) { return std::pow(w, -1 / a) - 1; };
      return a * (k1 * g(w1) + k2 * g(w2) + k3 * g(w3));
    }
    default:
      return nan;
  }
}

inline int kinds_of(int type) {
  return type == 6 ? 1 : type == 7 ? 2 : 3;
}

// Which kind of difference a pair shows (0 none, else 1..kinds_of(type)).
inline int difference_kind(int type, char a, char b) {
  const int k = kind(a, b);
  if (k == 0) return 0;
  if (type == 6) return 1;
  if (type == 7) return k;
  if (k == 2) return 3;
  return up(a) == 'A' || up(a) == 'G' ? 1 : 2;
}

// Base frequencies A, C, G, T over every column.
inline std::vector<double> frequencies(const std::vector<std::string>& x) {
  std::vector<double> f(4, 0.0);
  double total = 0;
  for (const std::string& o : x)
    for (char c : o) {
      const char* at = std::strchr("ACGT", up(c) == 'U' ? 'T' : up(c));
      if (at && *at) {
        f[static_cast<size_t>(at - "ACGT")] += 1;
        total += 1;
      }
    }
  for (double& v : f) v /= total;
  return f;
}

// Cov(d(i,j), d(k,l)) for types 6..9 by the delta method, the derivatives
// taken by central differences of formula_distance.
inline double naive_cov_derivatives(const std::vector<std::string>& x, int type, double a, int i,
                                    int j, int k, int l) {
  const int L = static_cast<int>(x[0].size());
  const int kinds = kinds_of(type);
  const std::vector<double> freq = frequencies(x);
  double use = 0, pa[3] = {0, 0, 0}, pb[3] = {0, 0, 0}, joint[3][3] = {};
  for (int s = 0; s < L; ++s) {
    if (unknown(x[i][s]) || unknown(x[j][s]) || unknown(x[k][s]) || unknown(x[l][s])) continue;
    use += 1;
    const int u = difference_kind(type, x[i][s], x[j][s]);
    const int v = difference_kind(type, x[k][s], x[l][s]);
    if (u) pa[u - 1] += 1;
    if (v) pb[v - 1] += 1;
    if (u && v) joint[u - 1][v - 1] += 1;
  }
  auto gradient = [&](const double* p, double* g) {
    for (int c = 0; c < kinds; ++c) {
      double up_[3] = {p[0], p[1], p[2]}, down[3] = {p[0], p[1], p[2]};
      const double h = 1e-6;
      up_[c] += h;
      down[c] -= h;
      g[c] = (formula_distance(type, up_, a, freq.data()) -
              formula_distance(type, down, a, freq.data())) /
             (2 * h);
    }
  };
  for (int c = 0; c < 3; ++c) {
    pa[c] /= use;
    pb[c] /= use;
  }
  double ga[3] = {0, 0, 0}, gb[3] = {0, 0, 0};
  gradient(pa, ga);
  gradient(pb, gb);
  double v = 0;
  for (int c = 0; c < kinds; ++c)
    for (int e = 0; e < kinds; ++e) v += ga[c] * gb[e] * (joint[c][e] / use - pa[c] * pb[e]);
  return v / use;
}

// Jukes-Cantor distances of the pairs, for d.
inline void jc_distances(const std::vector<std::string>& x) {
  const int n = static_cast<int>(x.size());
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      double use = 0, m = 0;
      for (size_t s = 0; s < x[0].size(); ++s) {
        if (unknown(x[i][s]) || unknown(x[j][s])) continue;
        use += 1;
        m += up(x[i][s]) != up(x[j][s]);
      }
      double p = m / use;
      fen::d[i][j] = fen::d[j][i] = static_cast<float>(-0.75 * std::log(1 - p / 0.75));
    }
}

// Single precision, least significant byte first.
inline float le_float(const std::string& bytes, size_t index) {
  uint32_t bits = 0;
  for (int b = 0; b < 4; ++b)
    bits |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[index * 4 + b])) << (8 * b);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace vartest

namespace vartest {

// One branch of a known tree: leaves are nodes 0..n-1, the root the node
// no edge leads to; length in expected substitutions per site.
struct Edge {
  int parent, child;
  double length;
};

// Sequences evolved under Jukes and Cantor along the edges (parents before
// their children), one string per leaf.
inline std::vector<std::string> evolved_on_tree(const std::vector<Edge>& edges, int n, int sites,
                                                unsigned seed) {
  std::mt19937 rng(seed);
  const char bases[] = "ACGT";
  std::uniform_int_distribution<int> base(0, 3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::string> node(edges.size() + 2);
  const int root = edges.front().parent;
  node[static_cast<size_t>(root)].resize(static_cast<size_t>(sites));
  for (char& c : node[static_cast<size_t>(root)]) c = bases[base(rng)];
  for (const Edge& e : edges) {
    std::string s = node[static_cast<size_t>(e.parent)];
    // A change draws any base: 3/4 of them differ, hence the 4/3.
    const double p = 1.0 - std::exp(-4.0 * e.length / 3.0);
    for (char& c : s)
      if (unit(rng) < p) c = bases[base(rng)];
    node[static_cast<size_t>(e.child)] = s;
  }
  return {node.begin(), node.begin() + n};
}

}  // namespace vartest
