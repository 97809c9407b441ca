#include "analysis/search/bootstrap.h"

#include <cctype>
#include <cmath>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/screen_text.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/search/candidate_evaluation.h"
#include "analysis/search/search_control.h"
#include "analysis/search/topology_catalogue.h"
#include "analysis/trees/canonical_topology.h"
#include "analysis/trees/fast_neighbor_joining.h"
#include "analysis/trees/neighbor_joining.h"
#include "uikit/screen_frame.h"

namespace fen {

namespace {

// The generator's own state; it lives for the whole run.
int32_t ix1, ix2, ix3;
double r[98];
int16_t iff = 0;

constexpr int32_t M1 = 259200, IA1 = 7141, IC1 = 54773;
constexpr int32_t M2 = 134456, IA2 = 8121, IC2 = 28411;
constexpr int32_t M3 = 243000, IA3 = 4561, IC3 = 51349;
constexpr double RM1 = 1.0 / M1, RM2 = 1.0 / M2;

void upper_window() {
  if (Done2) return;
  kit::txt_scre(2, 8, 76, 12, "    ", 59, 1, 63);
  Done2 = 1;
}

void lower_window() {
  if (Done3) return;
  kit::txt_scre(6, 14, 77, 18, " ", 127, 1, 127);
  Done3 = 1;
}

void store_pair(int j, int k, float value) {
  d[j][k] = value;
  d[k][j] = value;
}

// Types 1, 2, 3 and 5: weighted proportions of differing sites, corrected.
void proportion_distances() {
  const int n = number_of_OTU;
  const int32_t P = number_of_polysites;
  const float L = static_cast<float>(seq_length);
  for (int32_t s = 0; s < P; ++s) {
    if (mark[s] <= 0) continue;
    const float w = static_cast<float>(mark[s]) / Scale;
    const std::vector<char>& site = seq[s];
    for (int j = 0; j < n; ++j) {
      const int a = std::toupper(static_cast<unsigned char>(site[j]));
      for (int k = j + 1; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(site[k])) != a) d[j][k] += w;
    }
  }
  if (DistanceType == 5) Const = 1.0f;  // the Poisson form stands in for the gamma one
  const double b = DistanceType == 5 ? 1.0 : static_cast<double>(Const);
  for (int j = 0; j < n; ++j)
    for (int k = j + 1; k < n; ++k) {
      const float p = d[j][k] / L;
      float v = p;
      if (DistanceType != 1)
        v = p / b < 1.0 ? static_cast<float>(-b * std::log(1.0 - p / b)) : 1.0f;
      store_pair(j, k, v);
    }
}

// Type 4: weighted transitions and transversions, two-parameter correction.
void two_parameter_distances() {
  const int n = number_of_OTU;
  const int32_t P = number_of_polysites;
  const float L = static_cast<float>(seq_length);
  std::vector<int32_t> drawn;
  for (int32_t s = 0; s < P; ++s)
    if (mark[s] > 0) drawn.push_back(s);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      float p = 0.0f, q = 0.0f;
      for (int32_t s : drawn) {
        const int t = type(seq[s][i], seq[s][j]);
        if (t == 1)
          p += static_cast<float>(mark[s]) / Scale;
        else if (t == 2)
          q += static_cast<float>(mark[s]) / Scale;
      }
      p /= L;
      q /= L;
      float v = 1.0f;
      if (2.0f * p + q < 1.0f && 2.0f * q < 1.0f)
        v = static_cast<float>(-0.5 * std::log((1.0 - 2.0 * p - q) * std::sqrt(1.0 - 2.0 * q)));
      store_pair(i, j, v);
    }
}

}  // namespace

double ran1(int16_t* idum) {
  if (*idum < 0 || iff == 0) {
    iff = 1;
    ix1 = (IC1 - *idum) % M1;
    ix1 = (IA1 * ix1 + IC1) % M1;
    ix2 = ix1 % M2;
    ix1 = (IA1 * ix1 + IC1) % M1;
    ix3 = ix1 % M3;
    for (int j = 1; j <= 97; ++j) {
      ix1 = (IA1 * ix1 + IC1) % M1;
      ix2 = (IA2 * ix2 + IC2) % M2;
      r[j] = (ix1 + ix2 * RM2) * RM1;
    }
    *idum = 1;
  }
  ix1 = (IA1 * ix1 + IC1) % M1;
  ix2 = (IA2 * ix2 + IC2) % M2;
  ix3 = (IA3 * ix3 + IC3) % M3;
  const int32_t j = 1 + (97 * ix3) / M3;
  if (j > 97 || j < 1) {
    write_at(1, 24, kWhite, kBlack, "Error in random!");
    return 0.0;
  }
  const double temp = r[j];
  r[j] = (ix1 + ix2 * RM2) * RM1;
  return temp;
}

int rand_new(int range) {
  return static_cast<int>(range * ran1(&seed));
}

int32_t number_of_draws(int32_t L, float Scale) {
  const double wanted = static_cast<double>(L) * static_cast<double>(Scale);
  int32_t m = 0;
  while (m < wanted) ++m;
  return m;
}

void bootstrap_distances() {
  const int n = number_of_OTU;
  const int32_t P = number_of_polysites;
  const int32_t L = seq_length;
  mark.assign(static_cast<std::size_t>(P), 0);
  const float share = static_cast<float>(static_cast<double>(P) / L);
  const double wanted = static_cast<double>(L) * static_cast<double>(Scale);
  for (int32_t m = 0; m < wanted; ++m) {
    const float u = static_cast<float>(ran1(&seed));
    // With no stored site a draw of exactly 0 must not pick one.
    if (share >= u && P > 0) ++mark[static_cast<std::size_t>(rand_new(P))];
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) d[i][j] = 0.0f;
  if (DistanceType == 4)
    two_parameter_distances();
  else
    proportion_distances();
  mark.clear();
  mark.shrink_to_fit();
}

int look_for_tree() {
  for (int32_t rep = 0; rep < number_of_replications; ++rep) {
    if (postoi()) return 2;
    bootstrap_distances();
    grab_NJ();
    fast_NJ_tree();
    free_NJ();
    make_topo();
    if (is_this_a_new_tree()) {
      fill_distances();
      const int r = study_this_tree();
      if (r != 0) return r;
    } else {
      upper_window();
      write_at(4, 9, kLightCyan, kCyan, Study_tree, Dt);
      write_at(4, 10, kLightCyan, kCyan,
               " We already have it in our list!                                      ");
      write_at(4, 11, kLightCyan, kCyan, "%s", Blank);
    }
    lower_window();
    write_at(12, 17, kWhite, kLightGray, "  Replication #%ld out of %ld        ",
             static_cast<long>(done_replications + rep + 1),
             static_cast<long>(done_replications + number_of_replications));
  }
  return 0;
}

}  // namespace fen
