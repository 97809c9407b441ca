// The covariance scratch file held in memory for one job, so that the
// quadratic form c'Vc of every candidate is summed from memory instead of
// rereading the file. The file itself is written exactly as before; only
// files that fit in a quarter of the machine's memory are held, larger ones
// are still streamed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fen {

// Bytes a held file may take: a quarter of the physical memory.
long long covariance_memory_limit();

// Reads the scratch file just written at `path` into memory, for the given
// VarType (1 or 2), number of OTUs and number of values. 1 held; 0 not held
// (another VarType, too big for the limit or for the allocator, or the file
// unreadable or short): callers then stream from the file as before.
int hold_covariance(const std::string& path, int16_t var_type, int16_t otus, long values);

// Forgets the held values (a new scratch file is about to be written).
void drop_covariance();

// 1 when values for this VarType, number_of_OTU and size are held.
int covariance_held(int16_t var_type, int16_t otus, long values);

// The nonzero coefficients of the upper triangle of l_y, in pair order
// (pair k of (i, j), i < j, counted row by row).
struct PairCoefficients {
  std::vector<int32_t> pair;
  std::vector<double> value;
};
void nonzero_coefficients(PairCoefficients& out);

// c'Vc over the M(M+1)/2 values of a full file for m pairs (row a: the
// variance of pair a, then its covariance with every later pair), with
// the terms and operations of summing the whole file in its order, so the
// result is the same to the last bit.
double full_form(const PairCoefficients& c, const float* v, long m);

// c'Vc of the upper triangle of l_y from the held values, summed in the
// order and with the operations of the file path, so the result is the same
// to the last bit. 1 done; 0 when nothing suitable is held or the file is
// no longer there in full (sum 0): the caller then fails as the file path
// would.
int variance_from_memory(double& sum);

// 1 when variance_from_memory would sum the full form (VarType 2) of this
// job from held values and succeed; then held_full_form gives its sum for
// the same coefficients, on any thread, while nothing is held or dropped.
int full_form_held();
double held_full_form(const PairCoefficients& c);

// 1 when a value read from the scratch file can be one it was given:
// finite, and not negative where it is a variance.
int scratch_value_fits(float value, bool is_variance);
// The same for every value of a held file of VarType 1 (all variances) or
// 2 (rows of the M(M+1)/2 values, each starting with its variance).
int scratch_values_fit(const std::vector<float>& v, int16_t var_type);

}  // namespace fen
