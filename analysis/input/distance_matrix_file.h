// The plain-text distance matrix (".DIS"): reading it as input, saving the
// computed one, and the title-and-counts header shared with the site file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "analysis/input/matrix_layouts.h"

namespace fen {

// Line 1 into title (at most 79 characters), the first two integers of
// line 2 into first and second; the stream is left at the start of line 3.
// Returns 0 when the file ends before line 2 holds two numbers.
int header(std::FILE* in, std::string& title, int16_t& first, int32_t& second);
// The same with the first count in 32 bits, as the file has it (header
// gives -1 for a first count outside 16 bits).
int header_counts(std::FILE* in, std::string& title, int32_t& first, int32_t& second);

// The next number of the stream ("-12.5", "3", "1.5e-05"); 0 at end of file.
// A line feed that ends a number is pushed back.
float read_float(std::FILE* in);

// Reads the distance matrix into name_set, number_of_OTU, names and d
// (allocating on the first read): the file chosen in the distance-matrix
// path, otherwise the "DIS" companion of Imechko. Either layout of
// matrix_layouts.h. 1 read; 0 the file cannot be opened or was not read
// exactly (a warning naming the file, the line and what is wrong has been
// shown).
int read_distance();

// d filled again with the values read_distance last read from the same
// file (the file is not read again: it may have been cut short or replaced
// since). Reads the file when nothing of it is kept yet; then as read_distance.
int refill_distance();

// Drops the kept values (new data).
void forget_kept_matrix();

// Offers once per job (SaveMatrix) to save d as the "DIS" companion.
// 1 saved, 0 otherwise.
int ask_save_distance();

// ---- the file formats without the screen ----

enum class NumberScan { Number, End, NotANumber };
// One number as read_float reads it, telling end of file and a value that
// is not a number (a letter where a number should be, a bad exponent, an
// infinite value) apart from a number.
NumberScan scan_number(std::FILE* in, float& value);

// One line up to its line feed or the end of the file, a carriage return
// before the line feed dropped, at most 79 characters kept. False when the
// file ended before a line feed.
bool read_text_line(std::FILE* in, std::string& line);

// The whole matrix from an open stream into the state, or nothing of it;
// what is wrong in *problem.
MatrixRead read_distance_from(std::FILE* in, MatrixProblem* problem = nullptr);

// The layout of a saved matrix, CR LF line ends. False on a write error.
bool write_distance_to(std::FILE* out);
// The same text, for a whole-file write.
std::string distance_text();

}  // namespace fen
