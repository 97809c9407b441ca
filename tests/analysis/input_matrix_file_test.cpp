/*
 * Runs the reader and the writer of the distance matrix text format on real files in a temporary
 * folder. The tests go from single numbers through the header to whole matrices. A file holds a
 * title, a line of counts, one name per line and then the lower triangle row by row. Reading a
 * matrix fills the global names and d and allocates the arrays when there are none, so what an
 * earlier read left behind decides whether the next one is accepted.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_matrix_file.h"
#include "input_test_support.h"

namespace fen {
namespace {

using test::TempFolder;

// Each call writes the same file name, so a test closes one stream before it asks for the next.
// Binary mode keeps CR and LF as given. The caller closes the stream.
std::FILE* stream_of(TempFolder& tmp, const std::string& bytes) {
  return std::fopen(tmp.file("stream.txt", bytes).c_str(), "rb");
}

TEST(MatrixFile, ReadFloatNumbersAndSeparators) {
  struct Case {
    const char* text;
    float first, second;
  };
  // Both numbers come from one stream, so the second is right only if the first read stops in the
  // right place. In "- 5, -;7" a space and a semicolon part each minus from its digits, which
  // gives 5 and 7.
  const Case cases[] = {
      {" 0.500000, 1.250000,", 0.5f, 1.25f},
      {"-12.25,-3", -12.25f, -3.0f},
      {"- 5, -;7", 5.0f, 7.0f},             // a minus not right before the digits has no effect
      {"1.5e-05, 2E+01", 1.5e-05f, 20.0f},  // exponents belong to the number
      {"3e2,7", 300.0f, 7.0f},
      {"0.1;0.000001", 0.1f, 0.000001f},
      {"4,", 4.0f, 0.0f},  // end of file reads as 0
  };
  TempFolder tmp;
  for (const auto& c : cases) {
    std::FILE* f = stream_of(tmp, c.text);
    EXPECT_FLOAT_EQ(read_float(f), c.first) << c.text;
    EXPECT_FLOAT_EQ(read_float(f), c.second) << c.text;
    std::fclose(f);
  }
}

// The line feed stays in the stream so that a caller can still see where the line ended.
TEST(MatrixFile, LineFeedEndingANumberIsPushedBack) {
  TempFolder tmp;
  std::FILE* f = stream_of(tmp, "7\n8");
  EXPECT_EQ(read_float(f), 7.0f);
  EXPECT_EQ(std::getc(f), '\n');
  EXPECT_EQ(read_float(f), 8.0f);
  std::fclose(f);
}

TEST(MatrixFile, ValuesThatAreNotNumbers) {
  // Words, an exponent without digits and a value too large for a float are all refused, instead
  // of passing as 0, 1.5 or infinity.
  const char* cases[] = {"nan,", "-nan", "inf", "1.5e,", "1e999", "0.5 x"};
  TempFolder tmp;
  for (const char* text : cases) {
    std::FILE* f = stream_of(tmp, text);
    float v;
    NumberScan r = scan_number(f, v);
    if (r == NumberScan::Number) r = scan_number(f, v);  // "0.5 x": the x is the bad one
    EXPECT_EQ(r, NumberScan::NotANumber) << text;
    std::fclose(f);
  }
}

TEST(MatrixFile, HeaderCutsTheTitleAndLeavesLineThree) {
  TempFolder tmp;
  // Of the 90 characters 79 are kept, but the whole line is consumed; otherwise the counts would
  // be looked for in the rest of the title.
  std::string title(90, 't');
  std::FILE* f = stream_of(tmp, title + "\r\n 12, 40000, more\r\nname\r\n");
  std::string got;
  int16_t n = 0;
  int32_t L = 0;
  ASSERT_EQ(header(f, got, n, L), 1);
  EXPECT_EQ(got, std::string(79, 't'));
  EXPECT_EQ(n, 12);
  EXPECT_EQ(L, 40000);  // site counts outgrow 16 bits
  // The header also consumes "more" and the line end after the counts, so the next line read is
  // the first name, without its CR.
  std::string line;
  read_text_line(f, line);
  EXPECT_EQ(line, "name");
  std::fclose(f);
  f = stream_of(tmp, "title only\n");
  EXPECT_EQ(header(f, got, n, L), 0);
  std::fclose(f);
  // A count outside 16 bits is no count, not its low bits (65540 is not 4).
  for (const char* big : {"t\n65540, 7,\n", "t\n-99999, 7,\n"}) {
    f = stream_of(tmp, big);
    ASSERT_EQ(header(f, got, n, L), 1);
    EXPECT_EQ(n, -1) << big;
    std::fclose(f);
  }
  // header_counts takes the OTU count in 32 bits and so delivers the number that header turns into
  // -1.
  f = stream_of(tmp, "t\n65540, 7,\n");
  int32_t wide = 0;
  ASSERT_EQ(header_counts(f, got, wide, L), 1);
  EXPECT_EQ(wide, 65540);
  std::fclose(f);
}

// Five OTUs, a negative value and a saturated 1.0; the golden file is the
// layout written out by hand: " %f," per value, CR LF line ends.
void put_matrix() {
  // The reset comes first because it clears the count and the names; allocate() then shapes d for
  // five OTUs and leaves the diagonal at 0.
  reset_analysis_state();
  number_of_OTU = 5;
  seq_length = 120;
  name_set = "five OTUs";
  names = {"Homo", "Pan troglodytes", "Gorilla", "Pongo", std::string(79, 'n')};
  allocate();
  const float lower[5][5] = {
      {0}, {0.1f}, {0.25f, 0.125f}, {1.0f, -0.5f, 0.333333f}, {0.0000004f, 2.0f, 3.5f, 0.1234567f}};
  // Both triangles are set because the comparison after reading back covers the full matrix, while
  // the file holds only the lower one.
  for (int i = 1; i < 5; ++i)
    for (int j = 0; j < i; ++j) d[i][j] = d[j][i] = lower[i][j];
}

TEST(MatrixFile, SavedLayoutByteForByteAndReadBack) {
  TempFolder tmp;
  put_matrix();
  std::string path = tmp.str() + "/five.DIS";
  // In binary mode the CR LF pairs come from the writer itself, and the bytes are the same on
  // every platform.
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(write_distance_to(out));
  std::fclose(out);
  std::string golden = vxtest::read_file(std::string(VX_FIXTURES) + "/analysis/input/five.DIS");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(vxtest::read_file(path), golden);

  // Copies are taken before the reset, which empties both.
  FMatrix written = d;
  std::vector<std::string> written_names = names;
  reset_analysis_state();
  std::FILE* in = std::fopen(path.c_str(), "rb");
  ASSERT_EQ(read_distance_from(in), MatrixRead::Read);
  std::fclose(in);
  EXPECT_EQ(number_of_OTU, 5);
  EXPECT_EQ(name_set, "five OTUs");
  EXPECT_EQ(names, written_names);
  ASSERT_EQ(d.size(), 5u);
  ASSERT_EQ(branch.size(), 7u);  // the first read allocated the arrays
  // Six decimals in the file lose up to half a unit of the last one: 0.0000004 is written as
  // 0.000000 and comes back 4e-7 off, within the 5e-7 allowed.
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(d[i][j], written[i][j], 5e-7) << i << "," << j;
}

TEST(MatrixFile, BadMatrixFilesAreReported) {
  struct Case {
    const char* bytes;
    MatrixRead expected;
  };
  // Four OTUs need 6 values below the diagonal: the first file ends after 5, the third within the
  // names and the last before the counts. The file for three OTUs is complete, but four is the
  // least accepted.
  const Case cases[] = {
      {"t\n4, 0,\na\nb\nc\nd\n 1.0,\n 2.0, 3.0,\n 4.0, 5.0,", MatrixRead::Truncated},
      {"t\n4, 0,\na\nb\nc\nd\n 1.0,\n nan, 3.0,\n 4.0, 5.0, 6.0,\n", MatrixRead::NotANumber},
      {"t\n4, 0,\na\nb", MatrixRead::Truncated},
      {"t\n3, 0,\na\nb\nc\n 1.0,\n 2.0, 3.0,\n", MatrixRead::TooFewOTUs},
      {"t\n", MatrixRead::Truncated},
  };
  TempFolder tmp;
  for (const auto& c : cases) {
    reset_analysis_state();
    std::FILE* f = stream_of(tmp, c.bytes);
    EXPECT_EQ(read_distance_from(f), c.expected) << c.bytes;
    std::fclose(f);
  }
  // A second read must find the size it allocated for.
  reset_analysis_state();
  std::FILE* f = stream_of(tmp, "t\n4, 0,\na\nb\nc\nd\n 1,\n 2, 3,\n 4, 5, 6,\n");
  ASSERT_EQ(read_distance_from(f), MatrixRead::Read);
  std::fclose(f);
  // The last row is 4, 5, 6, so d[3][2] is 6, and d[1][3] is the mirror of d[3][1], 5.
  EXPECT_FLOAT_EQ(d[3][2], 6.0f);
  EXPECT_FLOAT_EQ(d[1][3], 4.0f + 1.0f);
  // There is no reset before this read, so the arrays still have the shape for four OTUs and a
  // file of five is refused.
  f = stream_of(tmp, "t\n5, 0,\na\nb\nc\nd\ne\n 1,\n 2, 3,\n 4, 5, 6,\n 7, 8, 9, 10,\n");
  EXPECT_EQ(read_distance_from(f), MatrixRead::SizeChanged);
  std::fclose(f);
}

}  // namespace
}  // namespace fen
