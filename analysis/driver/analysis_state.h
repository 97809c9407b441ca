// The program-wide working data of the analysis program. Every routine of
// the analysis reads and writes these directly; names and widths are the
// ones the routines are written against (int = 16-bit, long = 32-bit).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fen {

// A character cell is one signed byte; matrices are rows of cells.
using ChMatrix = std::vector<std::vector<int8_t>>;
using FMatrix = std::vector<std::vector<float>>;
using SeqMatrix = std::vector<std::vector<char>>;

// Each start value is written once, in analysis_state.cpp's table, which
// both defines the variables and restores them in reset_analysis_state().

// ---- sizes of the data set ----
extern int16_t number_of_OTU;  // n, the sequences or matrix rows
extern int32_t seq_length;     // L, after site exclusion (wider than 16 bits: long alignments)
extern int32_t number_of_polysites;  // P, sites stored in seq
// A, C, G and T/U counted over every retained site of every sequence
// (constant sites too, which are not stored): the base frequencies.
extern int64_t base_count[4];

// ---- input data ----
extern std::vector<std::string> names;  // n names, at most 79 characters; empty = not read
extern SeqMatrix seq;                   // seq[s][i]: OTU i at stored site s; row P is scratch
extern std::string name_set;            // title line of the data file
extern std::string Imechko;             // full path of the chosen data file
extern std::string data_extension;      // its extension as chosen ("SET", "fasta", "dist")
extern std::string ext;                 // scratch for a numeric extension

// ---- distances and the tree ----
extern FMatrix d;  // n x n, symmetric; neighbor-joining overwrites it
// n x n, 1 where d was set to 1.0 because the pair is saturated or has no
// comparable sites: such a pair has no finite variance.
extern std::vector<std::vector<uint8_t>> saturated;
extern ChMatrix branch;                 // 2n-3 rows of n side codes 1..4
extern ChMatrix topo;                   // n-3 rows, canonical topology
extern ChMatrix topo1;                  // a topology read back from the catalogue
extern std::vector<int16_t> with_whom;  // 2n parent links of the report's drawing
extern std::vector<int8_t> part1;       // 0/1 sides while the parent links are derived
extern std::vector<int8_t> part2;       // the same for the row compared with part1
extern std::vector<int32_t> mark;       // bootstrap weight of each stored site (wider than a byte)
extern std::vector<int8_t> five;        // five-way grouping of the OTUs in a rearrangement
extern const int8_t* cases;             // current row of C0..C10

// ---- least squares and results ----
extern FMatrix l_y;            // upper triangle: estimate being built; lower: S of the ME tree
extern std::vector<float> Le;  // length of each branch of the tree being reported
extern std::vector<float> Sd;  // and its standard error
extern float length;           // estimate of the combination in l_y's upper triangle
extern float sd_length;        // and its standard error
extern float Sum;              // S of the tree being reported
extern float S_ME;             // S of the current temporary ME tree
extern float D;                // S(candidate) - S(ME)
extern float sD;               // its standard error
extern float Prob;             // confidence level of D, 0..1
// 1 when sD of the candidate under test could not be estimated (D puts
// weight on a saturated pair); its report then says D was not tested.
extern int16_t D_untested;
extern float T[350], PP[350];  // T[k] = k/100, PP[k] = Phi(k/100) to four decimals; fixed

// ---- neighbor-joining scratch ----
extern std::vector<int16_t> work;     // branch row of each active matrix row; -1 merged away
extern std::vector<int16_t> cluster;  // matrix row of each OTU's cluster
extern std::vector<float> rowsum;     // row sums of d over the active rows

// ---- options (option_values.h names the values) ----
extern int16_t JobType;                 // item of the job menu
extern int16_t DataType;                // 1 protein, 2 nucleotide
extern int16_t ExcludeSites;            // 1 whole set, 2 pair by pair
extern int16_t DistanceType;            // 1..9 (6..9 nucleotides only)
extern float Const;                     // saturation constant b of the one-parameter corrections
extern float Gamma;                     // gamma shape parameter a
extern int16_t VarType;                 // 1 rough, 2 full file, 3 on demand, 4 none
extern int16_t Search_Strategy;         // 1 neighbourhoods, 2 then bootstrap, 3 bootstrap only
extern int16_t Save_2_4;                // 1: the bootstrap search catalogues dt 2 and 4 trees too
extern int16_t SaveTree;                // job 4's reports: 1 every topology, 2 good candidates
extern float Significance;              // level of the test of D: 0.80 .. 0.99
extern float Scale;                     // a resample has Scale x L sites
extern int32_t number_of_replications;  // bootstrap replications per batch
extern int32_t done_replications;       // replications of earlier batches of this search
extern int16_t seed;                    // the generator's seed, negative to restart it

// ---- run flags ----
extern int16_t OnlyMatrix;       // 1: the data are a distance matrix
extern int16_t SaveMatrix;       // 1: the matrix may still be offered for saving in this job
extern int16_t NJTree;           // 1 while the NJ tree is built and reported
extern int16_t FirstTree;        // 1 while a starting tree is reported (it becomes the reference)
extern int16_t ComputeBranches;  // 1 one branch's coefficients, 0 add them up for S
extern int16_t Dt;               // topological distance of the candidate from the ME tree
extern int16_t Dt_2_Done;        // 1 once every tree at distance 2 was examined
extern int16_t Dt_4_Done;        // and at distance 4
extern int16_t Done2;            // 1 once the upper status window was drawn
extern int16_t Done3;            // and the lower one

// ---- counters ----
extern int32_t number_of_saved_trees;     // reports written; the next report's serial
extern int32_t number_of_examined_trees;  // trees examined around the current ME tree
extern int32_t number_of_good_trees;      // good candidates found plus one
extern int32_t Total;                     // estimated trees at distance 4, for the progress line
extern int32_t Total_done;                // and examined so far

// ---- files and times ----
extern std::FILE* POS;  // the site file while it is read
extern std::FILE* TOP;  // the topology catalogue file being read or written
extern int32_t T1;      // calendar time at the start
extern int32_t T2;      // and at the end of the work on a sequence set

// ---- fixed texts ----
extern const char* const Study_tree;  // " Studying tree with topological distance %d            "
extern const char* const CovRough;    // " The tree is big! Are ROUGH variances OK? "
extern const char* const Blank;       // 65 blanks

// ---- allocators ----
// Zero-filled; a failure shows the out-of-memory prompt and ends the program.
ChMatrix ch_matrix(int rows, int cols);
FMatrix matrix(int rows, int cols);
FMatrix square_matrix(int dim);
std::vector<int16_t> i_vector(int size);
std::vector<float> f_vector(int size);
void ch_matrix_be_free(ChMatrix& m, int rows);
void c_matrix_be_free(ChMatrix& m, int rows);
void f_matrix_be_free(FMatrix& m, int rows);

// branch, with_whom, topo, topo1, d, saturated, l_y for the current n.
void allocate();
// names, seq, branch, with_whom, topo, topo1, d, saturated, l_y.
void deallocate();

// Every variable above back to its start value, the arrays released, open
// streams closed, and the state the other modules keep between calls
// forgotten: the catalogue, the held covariances, the ME averages, the
// generator, the scratch file's record, the menus' items. The program runs
// once: only the tests call it.
void reset_analysis_state();

// Confidence level 2*(PP[k]-0.5) for the largest k with T[k] <= |z|.
float confidence_level(double z);

}  // namespace fen
