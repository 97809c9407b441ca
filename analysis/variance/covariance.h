// Large-sample covariances of the distance estimates and the scratch file
// that holds them for one job.
#pragma once

#include <string>

namespace fen {

// The scratch file, "fenlak.tmp" in the current directory (tests point it
// elsewhere). Little-endian single precision, no header, pair order:
// VarType 2 holds Cov(d(i,j), d(k,l)) for every pair (i,j) and every pair
// (k,l) at or after it, M(M+1)/2 values; VarType 1 holds Var(d(i,j)), M values.
// It is read back from the folder it was written in, even if the current
// directory changes in between.
extern std::string covariance_file;
// The record of the scratch file written in this run dropped (its name,
// a setting, stays).
void forget_scratch_file();

// Cov(d(i,j), d(k,l)) under DistanceType, over the stored sites where none of
// the four OTUs is ambiguous. 0 for an unknown DistanceType and wherever the
// formula has no finite value (no usable site, a proportion at saturation):
// such pairs are flagged in `saturated` and callers must not trust a standard
// error that puts weight on them (see weight_on_saturated_pair).
double covariance(int i, int j, int k, int l);

// Writes the scratch file for VarType 1 or 2 (nothing for 3 and 4; returns 1).
// Returns 1 when the whole file was written, 0 when it could not be created
// or written: a warning box naming it has then been shown and every later
// read of it in this run fails until a save succeeds.
int save_covariance();

// Number of values the current VarType needs in the scratch file (0 for 3, 4).
long covariance_values_needed();

// 1 when the upper triangle of l_y gives a non-zero coefficient to a pair
// flagged in `saturated` (no finite variance): the standard error of that
// linear combination is not estimable.
int weight_on_saturated_pair();

// The quadratic form c'Vc of the upper triangle of l_y with the scratch file
// (VarType 2 full matrix, VarType 1 variances only), summed in double; from
// the sites where they stand in for the file (covariance_from_sites).
// 1 done; 0 when the file is missing, unreadable, shorter than VarType needs,
// or was not written by save_covariance in this run for this VarType
// (values of an earlier job are never used). `sum` is 0 on failure.
int variance_from_file(double& sum);

// 1 when variance_from_file would now sum the full form from the file
// held in memory and succeed (covariance_in_memory.h: held_full_form).
int full_form_from_memory();

// The site weights that stand in for the full file of this job when it
// would not fit its folder and every pair uses every site; null otherwise.
// variance_from_file then sums the same full form from them.
struct SiteWeights;
const SiteWeights* covariance_from_sites();

// The acknowledged warning box naming the scratch file that could not be read.
void warn_covariance_file();

}  // namespace fen
