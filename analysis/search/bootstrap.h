// Candidates from neighbor-joining trees of bootstrap resamples of the sites.
#pragma once

#include <cstdint>

namespace fen {

// One batch: 0 completed, 1 a better tree is in branch, 2 interrupted
// (3 the scratch file failed, the search is to end).
int look_for_tree();
// Fills d with the distances of a new bootstrap sample.
void bootstrap_distances();
// Uniform in [0, 1): three congruential generators with a shuffle table.
double ran1(int16_t* idum);
// The same generator with its state in the caller's hands (one per thread).
struct Ran1State {
  int32_t ix1 = 0, ix2 = 0, ix3 = 0;
  double r[98] = {};
  int16_t iff = 0;
};
double ran1(Ran1State& g, int32_t* idum);
// The generator as at the start: the next draw restarts it from seed.
void reset_generator();
// range * ran1(&seed) truncated.
int rand_new(int range);

// Number of draws of one sample: the smallest integer not below L * Scale.
int32_t number_of_draws(int32_t L, float Scale);

}  // namespace fen
