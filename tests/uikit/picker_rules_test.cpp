/*
 * Checks the file list's column layout, sort order and row text by calling the helpers directly,
 * without a screen or a key script.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "uikit/file_list_layout.h"

namespace {

struct LayoutCase {
  int entries, columns, rows;
};

// Columns = ceil(N / 22) capped at 5; rows balanced below five columns.
const LayoutCase kLayout[] = {
    {0, 1, 1},   {1, 1, 1},   {22, 1, 22}, {23, 2, 12},  {44, 2, 22},
    {45, 3, 15}, {88, 4, 22}, {89, 5, 22}, {110, 5, 22}, {200, 5, 22},
};

// 45 entries need three columns, balanced to 15 rows; 200 still get 5 by 22, which shows 110 at a
// time. An empty list keeps one cell.
TEST(PickerLayout, ColumnsAndRows) {
  for (const auto& c : kLayout) {
    const kit::PickerLayout l = kit::picker_layout(c.entries);
    EXPECT_EQ(l.Columns, c.columns) << c.entries << " entries";
    EXPECT_EQ(l.Heigth, c.rows) << c.entries << " entries";
  }
}

// '!' sorts before '.' as a byte, so "\a!x" proves that ".." is put first by a rule of its own.
TEST(PickerOrder, UpFirstThenDirectoriesThenFilesByBytes) {
  std::vector<std::string> names = {"b.set", "\azeta", "a.set", "\a..", "\a!x", "B.SET", "\aalpha"};
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return kit::picker_before(a.c_str(), b.c_str());
  });
  const std::vector<std::string> want = {"\a..",  "\a!x",  "\aalpha", "\azeta",
                                         "B.SET", "a.set", "b.set"};
  EXPECT_EQ(names, want);
}

TEST(PickerRowText, ShortNamesPaddedLongOnesMarked) {
  // A row is 13 characters and a leading \a counts as one, so a directory name has room for 12; a
  // longer one gives its last place to the mark.
  const std::string cut(1, static_cast<char>(kit::kCutMark));
  EXPECT_EQ(kit::picker_row_text("a.set"), "a.set        ");
  EXPECT_EQ(kit::picker_row_text("abcdefghi.set"), "abcdefghi.set");
  EXPECT_EQ(kit::picker_row_text("abcdefghij.set"), "abcdefghij.s" + cut);
  EXPECT_EQ(kit::picker_row_text("\aabcdefghijkl"), "\aabcdefghijkl");
  EXPECT_EQ(kit::picker_row_text("\aabcdefghijklm"), "\aabcdefghijk" + cut);
}

}  // namespace
