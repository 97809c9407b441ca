/*
 * Fills a page with a pattern that depends on the column, saves it with SavePageInStrips and
 * compares the file, read back as raw bytes, with the expected lines. A page wider than 120
 * columns is expected as blocks of at most 120 columns, one below the other, and a second save to
 * the same path is added behind the first.
 */
#include "display/tree_picture_save.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/text_page.h"
#include "display/tree_layout.h"
#include "tests/support/temp_folder.h"

using namespace glimdar;

namespace {

class PictureSave : public ::testing::Test {
 protected:
  void SetUp() override { OpenPage(); }

  // A page whose cell (c, r) holds the letter 'a' + (c / 10) % 26 on odd
  // rows; even rows stay blank.
  void FillPage(uint16_t w, uint16_t h) {
    pageWidth = w;
    pageHeight = h;
    SetPageSize(w, h);
    // The view shows only 80 x 25 cells, so the wider strips expected below must come from the
    // page itself.
    SetViewWindow(0, 0, 79, 24);
    SetOrigin(0, 0);
    // Even rows are never written, so they are blank only because of this call.
    ClearPage();
    for (uint16_t r = 1; r < h; r += 2) PutText(0, r, Row(r, 0, w));
  }
  static std::string Row(uint16_t r, int from, int to) {
    std::string s;
    // Column 119 holds 'l' and column 120 'm', so a cut one column off shows at once. Letters
    // repeat only from column 260.
    for (int c = from; c < to; ++c) s += r % 2 == 1 ? static_cast<char>('a' + (c / 10) % 26) : ' ';
    return s;
  }

  std::vector<std::string> SavedLines(const std::string& name) {
    // Binary mode keeps CR LF as two bytes on every platform.
    std::ifstream in(folder_ / name, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(all.substr(start, end - start));
    EXPECT_EQ(start, all.size()) << "bytes after the last CR LF";
    return lines;
  }

  // The lines expected for strips of the given column ranges.
  std::vector<std::string> Strips(uint16_t h, const std::vector<std::pair<int, int>>& ranges) {
    std::vector<std::string> lines;
    // The upper column is exclusive, and all h rows of one range come before the next range.
    for (auto [from, to] : ranges)
      for (uint16_t r = 0; r < h; ++r) lines.push_back(Row(r, from, to));
    return lines;
  }

  vxtest::TempFolder tmp_{"gtree-save"};
  // Must stay declared after tmp_, since members are initialised in that order.
  const std::filesystem::path folder_ = tmp_.path;
};

TEST_F(PictureSave, StripsOf120Columns) {
  struct Case {
    uint16_t width;
    std::vector<std::pair<int, int>> strips;
  };
  const Case cases[] = {
      {50, {{0, 50}}},
      {250, {{0, 120}, {120, 240}, {240, 250}}},
      {240, {{0, 120}, {120, 240}}},  // no empty third block
      {121, {{0, 120}, {120, 121}}},
  };
  for (const auto& c : cases) {
    // Saving appends, so each case needs a file of its own.
    const std::string name = "strips" + std::to_string(c.width) + ".out";
    FillPage(c.width, 8);
    std::string why;
    ASSERT_TRUE(SavePageInStrips((folder_ / name).string(), &why)) << why;
    EXPECT_EQ(SavedLines(name), Strips(8, c.strips)) << "width " << c.width;
  }
}

TEST_F(PictureSave, TwoSavesAppendTwoPictures) {
  FillPage(50, 8);
  const std::string path = (folder_ / "GLIMDAR.OUT").string();
  std::string why;
  ASSERT_TRUE(SavePageInStrips(path, &why)) << why;
  ASSERT_TRUE(SavePageInStrips(path, &why)) << why;
  EXPECT_EQ(SavedLines("GLIMDAR.OUT"), Strips(8, {{0, 50}, {0, 50}}));
}

}  // namespace
