// The two layouts a distance matrix arrives in, read from the whole text of
// the file without touching the analysis state: the program's own (title,
// counts, names, lower triangle) and PHYLIP's (the count alone on the first
// line, then a name and its values per row, square or lower-triangular,
// strict 10-character or relaxed names).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fen {

enum class MatrixRead { Read, TooFewOTUs, Truncated, NotANumber, SizeChanged, Malformed };

struct ParsedMatrix {
  std::string title;               // PHYLIP files have none: empty
  std::vector<std::string> names;  // n of them, at most 79 characters each
  std::vector<float> lower;        // d(i,j) for i > j, row by row: i(i-1)/2 + j
};

// What is wrong with a matrix that was not read, and where (line 0: the
// file as a whole). `what` is short enough for a message box with the
// file's name.
struct MatrixProblem {
  MatrixRead kind = MatrixRead::Read;
  int32_t line = 0;
  std::string what;
};

// Reads either layout, told apart by content. Nothing is filled in unless
// the whole matrix was read exactly.
MatrixProblem parse_matrix(const std::string& text, ParsedMatrix& m);

// The value of "[-]digits[.digits][(e|E)[+|-]digits]" (".5" too), built in
// single precision digit by digit, as saved matrices have always been read
// back. False when the token is no such number or its value is not finite.
bool number_value(std::string_view token, float& value);

// d(i,j) of a parsed matrix, 0 on the diagonal.
float parsed_distance(const ParsedMatrix& m, int i, int j);

}  // namespace fen
