// The program's course: choosing the data file, the options window, the
// first tree, the five jobs on sequence data and the fixed search on a
// distance matrix.
#pragma once

#include <cstdint>

namespace fen {

// wildcard: the picker's masks ("*.DIS;*.dist"). 1 a file was chosen (and,
// on the sequence path, converted by invert into a fresh site file); 0
// none: the screen is cleared and the program is to end.
int select_file1(const char* wildcard);

void display_options();

// The picker's masks of the given tree's file (job 7).
extern const char kTreeMasks[];

// Builds, saves and reports the NJ tree of the sequence data.
int make_NJ();

// Job 1 NJ tree with s.e.'s, 2 quick search, 3 search with s.e.'s,
// 4 search with alternative trees, 5 s.e.'s for the last ME tree,
// 6 bootstrap support of the last ME tree, 7 the test of a given tree.
int run_job(int job);

// The whole program once; returns the exit status.
int fenlak();

// Set before fenlak() by the command-line form: earlier reports are kept
// and numbered after; a matrix gives its NJ report only.
extern bool KeepReports;
// The command line's --variances: 1 rough, 2 the full covariance file, 3 on
// demand; 0 the jobs' own rules and questions.
extern int16_t ForcedVarType;
extern bool OnlyNJ;
// Steps of the last fenlak() that could not be done (a file not read, a
// job that ended without its result).
int failed_steps();
// The command-line choices and the count of failed steps back to their start.
void reset_job_flow();

}  // namespace fen
