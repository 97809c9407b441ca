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

// ---- sizes of the data set ----
extern int16_t number_of_OTU;  // n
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
extern FMatrix d;  // n x n, symmetric
// n x n, 1 where d was set to 1.0 because the pair is saturated or has no
// comparable sites: such a pair has no finite variance.
extern std::vector<std::vector<uint8_t>> saturated;
extern ChMatrix branch;                 // 2n-3 rows of n side codes 1..4
extern ChMatrix topo;                   // n-3 rows, canonical topology
extern ChMatrix topo1;                  // a topology read back from the catalogue
extern std::vector<int16_t> with_whom;  // 2n parent links of the report's drawing
extern std::vector<int8_t> part1, part2;
extern std::vector<int32_t> mark;  // bootstrap weight of each stored site (wider than a byte)
extern std::vector<int8_t> five;
extern const int8_t* cases;  // current row of C0..C10

// ---- least squares and results ----
extern FMatrix l_y;  // upper triangle: estimate being built; lower: S of the ME tree
extern std::vector<float> Le, Sd;
extern float length, sd_length;
extern float Sum;
extern float S_ME;
extern float D, sD;
extern float Prob;
// 1 when sD of the candidate under test could not be estimated (D puts
// weight on a saturated pair); its report then says D was not tested.
extern int16_t D_untested;
extern float T[350], PP[350];  // T[k] = k/100, PP[k] = Phi(k/100) to four decimals

// ---- neighbor-joining scratch ----
extern std::vector<int16_t> work;
extern std::vector<int16_t> cluster;
extern std::vector<float> rowsum;

// ---- options ----
extern int16_t JobType;
extern int16_t DataType;      // 1 protein, 2 nucleotide
extern int16_t ExcludeSites;  // 1 whole set, 2 pair by pair
extern int16_t DistanceType;  // 1..9 (6..9 nucleotides only)
extern float Const;
extern float Gamma;
extern int16_t VarType;  // 1 rough, 2 full file, 3 on demand, 4 none
extern int16_t Search_Strategy;
extern int16_t Save_2_4;
extern int16_t SaveTree;
extern float Significance;
extern float Scale;
extern int32_t number_of_replications;
extern int32_t done_replications;
extern int16_t seed;

// ---- run flags ----
extern int16_t OnlyMatrix;
extern int16_t SaveMatrix;
extern int16_t NJTree;
extern int16_t FirstTree;
extern int16_t ComputeBranches;
extern int16_t Dt;
extern int16_t Dt_2_Done, Dt_4_Done;
extern int16_t Done2, Done3;

// ---- counters ----
extern int32_t number_of_saved_trees;
extern int32_t number_of_examined_trees;
extern int32_t number_of_good_trees;
extern int32_t Total, Total_done;

// ---- files and times ----
extern std::FILE* POS;
extern std::FILE* OUT;
extern std::FILE* TOP;
extern int32_t T1, T2;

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

// Every variable back to its start value (tests; the program runs once).
void reset_analysis_state();

// Confidence level 2*(PP[k]-0.5) for the largest k with T[k] <= |z|.
float confidence_level(double z);

}  // namespace fen
