// Pairwise distances from the stored sites under the chosen correction.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_corrections.h"

namespace fen {

// 1 when nk is a gap or unknown under DataType, else 0.
int ambiguous(char nk);

// -1 either ambiguous, 0 equal, 1 transition, 2 transversion.
int type(char nk1, char nk2);

// 0..3 for A, C, G, T or U in either case, -1 for any other character.
int base_index(char c);

// Adds the bases of one site (n characters) to base_count.
void count_bases(const char* site, int n);

// The Tamura-Nei constants of the whole data set, from base_count (counted
// over the stored sites first when nothing has been counted).
Tn93Constants data_tn93_constants();

// Fills d from seq. A pair with no comparable sites, or whose correction is
// undefined (saturated, or too large for single precision), gets the
// distance 1.0 and a 1 in `saturated`; a note on the bottom line says that
// there are such pairs. Returns how many there are.
// A large set shows its share done and takes Esc between rows: when the
// user stops, d is unfinished and kDistancesInterrupted is returned.
int compute_distances();
constexpr int kDistancesInterrupted = -1;

// compute_distances without the screen.
int fill_distances();
// Sets of at least `pair_sites` (pairs times polymorphic sites) are watched.
// Returns the threshold it replaces.
int64_t watch_distances_from(int64_t pair_sites);

// How many pairs i < j the last distances set to 1.0 (`saturated`).
int saturated_pairs();

// The stored sites coded once, with the options of the moment, for the
// distances of many resamples; read by any thread.
struct SampleSites {
  int n = 0;
  int32_t sites = 0;
  int16_t type = 1;
  float Const = 1.0f;
  float Gamma = 1.0f;
  Tn93Constants g;
  std::vector<uint8_t> code, cls;  // OTU-major, 0 for an ambiguous character
};
SampleSites sample_sites();

// The distances of a resample in which stored site s was drawn weight[s]
// times among `draws` draws (constant sites make up the rest), as
// fill_distances computes them; undefined ones are 1.0. Touches no global.
void weighted_distances(const SampleSites& in, const std::vector<int32_t>& weight, int32_t draws,
                        FMatrix& out);

}  // namespace fen
