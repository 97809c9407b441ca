/*
 * Checks what the text console leaves in its cell buffer and how that buffer is written out as a
 * snapshot. The console tests draw on the one screen the layer shares between tests, so both set
 * the text attribute and clear it before they look at any cell. The snapshot tests fill arrays of
 * their own instead, and compare the returned text or the lines of a file in a temporary folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "platform/snapshot.h"
#include "tests/support/temp_folder.h"

namespace plat {
namespace {

// Takes one byte per column and drops the attributes, so an offset into the result is a column
// number.
std::string row_text(int row) {
  std::string s;
  for (int c = 0; c < kCols; ++c) s += static_cast<char>(cell(c, row).ch);
  return s;
}

TEST(Console, WritesWrapsAndScrolls) {
  set_text_attr(0x1E);
  clear_screen();
  EXPECT_EQ(cursor_col(), 0);
  EXPECT_EQ(cursor_row(), 0);
  EXPECT_EQ(cell(5, 5).attr, 0x1E);
  console_printf("ab%dc\nxy", 12);
  EXPECT_EQ(row_text(0).substr(0, 6), "ab12c ");
  EXPECT_EQ(row_text(1).substr(0, 3), "xy ");
  EXPECT_EQ(cursor_col(), 2);
  EXPECT_EQ(cursor_row(), 1);
  // Eighty characters fill a row and move to the next.
  set_cursor(0, 3);
  console_write(std::string(80, 'z'));
  // The cursor moves on with the eightieth character itself, without waiting for another one.
  EXPECT_EQ(cursor_row(), 4);
  EXPECT_EQ(cursor_col(), 0);
  // A line that passes the last column goes on at the start of the next row.
  set_cursor(78, 5);
  console_write("12345\tx");
  // From column 78, "12" ends row 5 and "345" takes columns 0 to 2 of row 6. The tab then fills up
  // to column 8, where x lands, leaving the cursor at 9.
  EXPECT_EQ(row_text(5).substr(78), "12");
  EXPECT_EQ(row_text(6).substr(0, 9), "345     x");
  EXPECT_EQ(cursor_col(), 9);
  // A line break on the last row scrolls everything up by one.
  set_cursor(0, 24);
  console_write("bottom\n");
  EXPECT_EQ(cursor_row(), 24);
  EXPECT_EQ(row_text(23).substr(0, 6), "bottom");
  // "xy" was written on row 1, so one scroll brings it to row 0.
  EXPECT_EQ(row_text(0).substr(0, 2), "xy");
  EXPECT_EQ(row_text(24), std::string(80, ' '));
  EXPECT_EQ(cell(0, 24).attr, 0x1E);
}

TEST(Console, RectanglesAreClippedToTheScreen) {
  set_text_attr(0x07);
  clear_screen();
  std::vector<Cell> in(6, Cell{'#', 0x4F});
  write_rect(78, 23, 80, 24, in);  // a 3 x 2 block; one column off the screen
  EXPECT_EQ(cell(78, 23).ch, '#');
  EXPECT_EQ(cell(79, 24).attr, 0x4F);
  std::vector<Cell> out;
  // Both corners are inclusive and the cells come row by row: out[0] is the untouched column 77,
  // out[1] the first column written.
  read_rect(77, 23, 79, 24, out);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0].ch, ' ');
  EXPECT_EQ(out[1].ch, '#');
  // Off-screen cells are a scratch cell: writing there changes nothing.
  cell(80, 0).ch = 'X';
  cell(-1, 3).ch = 'X';
  EXPECT_EQ(cell(80, 0).ch, ' ');
  EXPECT_EQ(row_text(0), std::string(80, ' '));
}

TEST(Snapshot, FormatIsByteExact) {
  Cell cells[kRows * kCols];
  for (Cell& c : cells) c = Cell{0, 0x07};  // code 0 shows as a blank
  cells[0] = Cell{0xC9, 0x1E};
  cells[1] = Cell{0xCD, 0x1E};
  cells[2] = Cell{0xF1, 0x9F};
  cells[kCols * 24 + 79] = Cell{'z', 0x70};
  std::string want = "=== snap 7 exit 3\n";
  // The 77 blanks complete 80 columns, not bytes, as these glyphs take two or three bytes each in
  // UTF-8. Trailing blanks stay in the row.
  want += "╔═±" + std::string(77, ' ') + "\n";
  for (int r = 1; r < 24; ++r) want += std::string(80, ' ') + "\n";
  want += std::string(79, ' ') + "z\n";
  EXPECT_EQ(format_snapshot(7, "exit 3", cells, false), want);

  std::string attrs = want + "--- attr\n";
  std::string row0 = "1E1E9F";
  for (int c = 3; c < kCols; ++c) row0 += "07";
  attrs += row0 + "\n";
  for (int r = 1; r < 24; ++r) {
    std::string line;
    for (int c = 0; c < kCols; ++c) line += "07";
    attrs += line + "\n";
  }
  std::string last;
  for (int c = 0; c < kCols - 1; ++c) last += "07";
  attrs += last + "70\n";
  EXPECT_EQ(format_snapshot(7, "exit 3", cells, true), attrs);
}

TEST(Snapshot, AppendedSnapshotsAreNumberedOnFromTheFile) {
  const vxtest::TempFolder dir("plat-snap");
  std::string file = (dir / "screen.txt").string();
  Cell cells[kRows * kCols];
  ASSERT_TRUE(append_snapshot(file, "one", cells, false));
  ASSERT_TRUE(append_snapshot(file, "two", cells, true));
  ASSERT_TRUE(append_snapshot(file, "three", cells, false));
  std::ifstream in(file);
  std::string line;
  std::vector<std::string> heads;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    if (line.rfind("===", 0) == 0) heads.push_back(line);
  }
  // A plain snapshot is a heading and 25 rows; attributes add their own heading and 25 more,
  // making 52.
  EXPECT_EQ(lines, 26 + 52 + 26);
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_EQ(heads[0], "=== snap 1 one");
  EXPECT_EQ(heads[1], "=== snap 2 two");
  EXPECT_EQ(heads[2], "=== snap 3 three");
}

}  // namespace
}  // namespace plat
