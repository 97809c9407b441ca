// Small alignments loaded into the analysis state, and the covariance
// formulas worked out afresh over every site of the alignment (constant
// sites included), independently of the code under test.
#pragma once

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

namespace vartest {

namespace fs = std::filesystem;

struct Folder {
  fs::path path;
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "fvar-var-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path = tmpl;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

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
