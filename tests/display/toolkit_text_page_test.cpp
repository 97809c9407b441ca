/*
 * Checks the text page, a grid of characters that may be larger than the screen, and the view that
 * shows part of it from a movable origin. PutText stores into the page and shows whatever falls
 * inside the view, so CharAt reads the page and plat::cell reads what reached the screen. View and
 * origin are limited by the page size, which is why the size is set first, then the view, then the
 * origin. Further tests append a rectangle of the page to a file and format numbers with a fixed
 * count of decimals.
 */
#include <gtest/gtest.h>

#include <string>

#include "display/text_page.h"
#include "display/toolkit/screen.h"
#include "platform/platform.h"
#include "toolkit_probe_runner.h"

namespace {

using namespace glimdar;
using toolkit_test::ReadFile;
using toolkit_test::TempDir;

class TextPageTest : public ::testing::Test {
 protected:
  // The page module and the colour flag are process-wide: every test starts
  // from the same state and leaves them as it found them.
  void SetUp() override {
    // Taken before InitScreen, which sets the flag itself.
    savedColourScreen = colourScreen;
    savedAttribute = PageAttribute();
    char prog[] = "glimdar";
    char* argv[] = {prog, nullptr};
    InitScreen(1, argv);
    // Closing first drops the size and text of a page left open earlier, so OpenPage starts with a
    // blank page of 80 by 25.
    ClosePage();
    OpenPage();
    // The colour setters of the page obey this flag, and InitScreen may have cleared it.
    colourScreen = true;
    SetPageAttribute(0x07);
  }
  void TearDown() override {
    ClosePage();
    SetPageAttribute(savedAttribute);
    colourScreen = savedColourScreen;
  }
  bool savedColourScreen = false;
  uint8_t savedAttribute = 7;
};

enum class Op { ScrollUp, ScrollDown, ScrollLeft, ScrollRight, SetOrigin };

// One move and the origin it must end at. The largest origin is page size minus view size, or 0
// for a smaller page: 29 - 25 = 4 rows, 200 - 80 = 120 columns. The scrolls use a as their step; b
// matters to SetOrigin alone.
struct ClampCase {
  const char* what;
  uint16_t width, height;
  uint16_t startX, startY;
  Op op;
  uint16_t a, b;
  uint16_t wantX, wantY;
};

// Page sizes against the full 80 x 25 view.
const ClampCase kClamps[] = {
    {"down 15 with 4 more rows", 80, 29, 0, 0, Op::ScrollDown, 15, 0, 0, 4},
    {"down at the last row", 80, 29, 0, 4, Op::ScrollDown, 1, 0, 0, 4},
    {"down within the page", 80, 100, 0, 10, Op::ScrollDown, 15, 0, 0, 25},
    {"up below 0", 80, 100, 0, 10, Op::ScrollUp, 15, 0, 0, 0},
    {"up at 0", 80, 100, 0, 0, Op::ScrollUp, 1, 0, 0, 0},
    {"left 40 from 25", 200, 25, 25, 0, Op::ScrollLeft, 40, 0, 0, 0},
    {"left within", 200, 25, 100, 0, Op::ScrollLeft, 40, 0, 60, 0},
    {"right past the edge", 200, 25, 100, 0, Op::ScrollRight, 40, 0, 120, 0},
    {"right at the edge", 200, 25, 120, 0, Op::ScrollRight, 1, 0, 120, 0},
    {"origin 1000 on 200 columns", 200, 25, 0, 0, Op::SetOrigin, 1000, 0, 120, 0},
    {"origin inside", 200, 60, 0, 0, Op::SetOrigin, 119, 35, 119, 35},
    {"origin row clamped", 200, 60, 0, 0, Op::SetOrigin, 0, 36, 0, 35},
    {"page narrower than the screen", 50, 8, 0, 0, Op::SetOrigin, 10, 3, 0, 0},
};

TEST_F(TextPageTest, ScrollingAndOriginAreClampedToThePage) {
  for (const ClampCase& c : kClamps) {
    SetPageSize(c.width, c.height);
    // Asked for again in each case, because setting a smaller page size shrinks the view.
    SetViewWindow(0, 0, 79, 24);
    SetOrigin(c.startX, c.startY);
    switch (c.op) {
      case Op::ScrollUp:
        ScrollUp(c.a);
        break;
      case Op::ScrollDown:
        ScrollDown(c.a);
        break;
      case Op::ScrollLeft:
        ScrollLeft(c.a);
        break;
      case Op::ScrollRight:
        ScrollRight(c.a);
        break;
      case Op::SetOrigin:
        SetOrigin(c.a, c.b);
        break;
    }
    uint16_t x = 0, y = 0;
    GetOrigin(x, y);
    EXPECT_EQ(x, c.wantX) << c.what;
    EXPECT_EQ(y, c.wantY) << c.what;
  }
}

TEST_F(TextPageTest, ScrollAtTheEdgeDoesNotRedraw) {
  SetPageSize(80, 29);
  // 4 is already the last origin for 29 rows in a view of 25, so the next scroll down changes
  // nothing.
  SetOrigin(0, 4);
  // Written straight to the screen and not to the page, so the mark lasts until the view is drawn
  // again.
  plat::cell(5, 5).ch = '#';  // a redraw would blank it
  ScrollDown(1);
  EXPECT_EQ(plat::cell(5, 5).ch, '#');
  ScrollUp(1);
  EXPECT_EQ(plat::cell(5, 5).ch, ' ');
}

TEST_F(TextPageTest, ViewIsNeverLargerThanThePage) {
  SetPageSize(50, 8);
  PageState p = PageInfo();
  // The view shrinks with the page even before SetViewWindow is called; x1 and y1 are the last
  // column and row, 50 - 1 and 8 - 1.
  EXPECT_EQ(p.x1, 49);
  EXPECT_EQ(p.y1, 7);
  SetViewWindow(0, 0, 79, 24);
  p = PageInfo();
  EXPECT_EQ(p.x0, 0);
  EXPECT_EQ(p.x1, 49);
  EXPECT_EQ(p.y1, 7);
  SetPageSize(300, 300);
  // A page larger than the requested view leaves that view unchanged.
  SetViewWindow(2, 11, 78, 23);
  p = PageInfo();
  EXPECT_EQ(p.x1, 78);
  EXPECT_EQ(p.y1, 23);
}

TEST_F(TextPageTest, PutTextStopsAtTheRightEdgeAndShowsTheVisiblePart) {
  SetPageSize(60, 10);
  const std::string name(32, 'N');
  // 32 letters from column 50 would end at column 81; the page has 60 columns, so ten are stored.
  PutText(50, 3, name);
  for (int c = 50; c < 60; ++c) EXPECT_EQ(CharAt(c, 3), 'N') << c;
  EXPECT_EQ(CharAt(0, 4), ' ');  // nothing spills into the next row
  EXPECT_EQ(plat::cell(59, 3).ch, 'N');
  EXPECT_EQ(plat::cell(60, 3).ch, ' ');

  SetPageSize(200, 40);
  // The page of 60 by 10 had cut the view down, so the full screen is asked for again.
  SetViewWindow(0, 0, 79, 24);
  ClearPage();
  ScrollTo(100, 10);
  // The text covers page columns 90 to 109. The first ten characters lie left of the view but are
  // kept in the page; A at column 100 appears at screen column 0, on row 12 - 10 = 2.
  PutText(90, 12, "0123456789ABCDEFGHIJ");
  EXPECT_EQ(plat::cell(0, 2).ch, 'A');  // page column 100 is screen column 0
  EXPECT_EQ(plat::cell(9, 2).ch, 'J');
  EXPECT_EQ(CharAt(90, 12), '0');
  PutText(0, 5, "hidden");  // above the view
  EXPECT_EQ(CharAt(0, 5), 'h');
  // A page of 40 rows ends at row 39, which is then read to show that the text was not moved up
  // into it.
  PutText(0, 40, "beyond");  // below the page: ignored
  EXPECT_EQ(CharAt(0, 39), ' ');
}

TEST_F(TextPageTest, RedrawShowsTheViewInThePageAttribute) {
  SetPageSize(80, 20);
  // The view has 13 rows, 11 to 23, so on a page of 20 rows the origin can go down to row 7, the
  // value used below.
  SetViewWindow(2, 11, 78, 23);
  ClearPage();
  SetPageForeground(Colour::Brown);
  SetPageBackground(Colour::Blue);
  // As with SetIntensity, 0 switches brightness on: 0x10 for blue, 0x06 for brown and 0x08 give
  // the 0x1E expected below.
  SetPageBright(0);
  PutText(0, 0, "top line");
  PutText(0, 15, "row fifteen");
  ScrollTo(0, 7);
  EXPECT_EQ(plat::cell(2, 11 + 8).ch, 'r');  // page row 15 at view row 8
  EXPECT_EQ(plat::cell(2, 19).attr, 0x1E);
  EXPECT_NE(plat::cell(2, 11).ch, 't');
  ScrollTo(0, 0);
  EXPECT_EQ(plat::cell(2, 11).ch, 't');
  EXPECT_EQ(plat::cell(1, 11).ch, ' ');  // outside the view: untouched
  EXPECT_EQ(plat::cell(1, 11).attr, 0x07);
}

TEST_F(TextPageTest, ColourSettersAndTheMonochromeRule) {
  colourScreen = true;
  SetPageAttribute(0x07);
  SetPageForeground(Colour::White);
  SetPageBackground(Colour::Blue);
  EXPECT_EQ(PageInfo().attribute, 0x17);
  SetPageForeground(Colour::Red);
  EXPECT_EQ(PageInfo().attribute, 0x14);
  // Brightness adds 0x08 and blink 0x80 to 0x14, which gives 0x9C.
  SetPageBright(0);
  SetPageBlink(0);
  EXPECT_EQ(PageInfo().attribute, 0x9C);
  SetPageBright(1);
  SetPageBlink(1);
  EXPECT_EQ(PageInfo().attribute, 0x14);

  colourScreen = false;
  SetPageBackground(Colour::Cyan);  // ignored
  EXPECT_EQ(PageInfo().attribute, 0x14);
  // On a monochrome screen white and black still work, and each setter changes its own half: the
  // background becomes 7 while the 4 of the red foreground stays.
  SetPageBackground(Colour::White);
  EXPECT_EQ(PageInfo().attribute, 0x74);
  SetPageForeground(Colour::White);
  EXPECT_EQ(PageInfo().attribute, 0x77);
  SetPageForeground(Colour::Black);
  SetPageBackground(Colour::Black);
  EXPECT_EQ(PageInfo().attribute, 0x00);
  SetPageForeground(Colour::White);
  EXPECT_EQ(PageInfo().attribute, 0x07);
}

TEST_F(TextPageTest, ClosedPageReopensBlankAndKeepsALaterSize) {
  PutText(0, 0, "old");
  ClosePage();
  EXPECT_FALSE(PageInfo().open);
  EXPECT_EQ(PageInfo().width, 0);
  // The viewer closes the page; a size set before the next ClearPage stays.
  SetPageSize(120, 40);
  // Works on the closed page: it provides blank cells in the size just set, while closing and
  // calling OpenPage below goes back to 80 by 25.
  ClearPage();
  EXPECT_EQ(PageInfo().width, 120);
  EXPECT_EQ(PageInfo().height, 40);
  EXPECT_EQ(CharAt(0, 0), ' ');
  ClosePage();
  OpenPage();
  EXPECT_EQ(PageInfo().width, 80);
  EXPECT_EQ(PageInfo().height, 25);
  EXPECT_EQ(PageInfo().x1, 79);
}

TEST_F(TextPageTest, PagesBeyond64000CellsGetALargerStore) {
  // 400 * 400 is 160000 cells. The D read back is cell 399 * 400 + 392 = 159992, more than a
  // 16-bit index can hold.
  SetPageSize(400, 400);
  ClearPage();
  PutText(390, 399, "END");
  EXPECT_EQ(CharAt(392, 399), 'D');
  EXPECT_EQ(CharAt(0, 0), ' ');
}

TEST_F(TextPageTest, AppendPageToFileKeepsTrailingBlanksAndEndsLinesWithCrLf) {
  TempDir dir;
  const std::string file = (dir.path / "GLIMDAR.OUT").string();
  SetPageSize(200, 3);
  ClearPage();
  PutText(120, 1, "x");
  PutText(199, 2, "y");
  std::string why;
  // The rectangle is cut to columns 120 to 199 and rows 0 to 2, so three lines of 80 characters
  // are expected, with x first in its line and y last.
  ASSERT_TRUE(AppendPageToFile(file, 120, 0, 239, 9, &why)) << why;  // x1 and y1 beyond the page
  std::string expected;
  expected += std::string(80, ' ') + "\r\n";
  expected += "x" + std::string(79, ' ') + "\r\n";
  expected += std::string(79, ' ') + "y\r\n";
  EXPECT_EQ(ReadFile(file), expected);

  // Appends to the same file. Columns 0 to 9 of row 1 are blank because the x stands at column
  // 120.
  ASSERT_TRUE(AppendPageToFile(file, 0, 1, 9, 1, &why)) << why;  // a second picture follows
  EXPECT_EQ(ReadFile(file), expected + std::string(10, ' ') + "\r\n");
}

// A file that cannot be made or written is told, with the reason, to the
// caller; a full disk leaves nothing of the lines behind.
TEST_F(TextPageTest, AppendPageToFileTellsWhyItCannotWrite) {
  TempDir dir;
  SetPageSize(20, 2);
  ClearPage();
  struct Case {
    std::string path, reason;
  };
  // On Linux /dev/full can be opened but refuses the data with "no space left", so this case fails
  // while writing, unlike the missing folder, which fails on opening.
  std::filesystem::create_symlink("/dev/full", dir.path / "FULL.OUT");
  std::filesystem::create_directory(dir.path / "DIR.OUT");
  const Case cases[] = {
      {"/nonexistent-dir/sub/GLIMDAR.OUT", "No such file or directory"},
      {(dir.path / "FULL.OUT").string(), "No space left on device"},
      {(dir.path / "DIR.OUT").string(), "Is a directory"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(AppendPageToFile(c.path, 0, 0, 19, 1, &why)) << c.path;
    // The message must name both the file and the system's reason.
    EXPECT_NE(why.find(c.path), std::string::npos) << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

struct FixedCase {
  double value;
  uint16_t width, decimals;
  const char* text;
};

// Worked by hand: round half up in decimal at the last place.
const FixedCase kFixed[] = {
    {0.0123, 5, 4, "0.0123"},
    {0.0045, 5, 4, "0.0045"},
    {12.5, 5, 3, "12.500"},
    {250.0, 5, 2, "250.00"},
    {0.00005, 5, 4, "0.0001"},
    {0.125, 5, 2, " 0.13"},
    {-1.5, 5, 2, "-1.50"},
    {1.005, 0, 2, "1.01"},
    {0.0, 5, 4, "0.0000"},
    {-0.00001, 5, 4, "0.0000"},
    {9.99995, 5, 4, "10.0000"},
    {1234.5678, 5, 2, "1234.57"},
    {3.14159, 10, 3, "     3.142"},
    {99.9996, 0, 3, "100.000"},
    {7.0, 3, 0, "  7"},
    {-1234.5, 0, 2, "-1234.50"},
    {123456789.125, 0, 2, "123456789.13"},
};

// The rounding works on the decimal form of the number. 1.005 is stored as slightly less than
// that, yet 1.01 is expected, and the exact tie 0.125 goes up to 0.13. A carry may add a digit, as
// 9.99995 becomes 10.0000, and a negative value that rounds to zero loses its sign.
TEST(FixedPointForm, RoundsHalfUpAndRightAligns) {
  for (const FixedCase& c : kFixed)
    EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals), c.text)
        << c.value << " w" << c.width << " d" << c.decimals;
}

TEST_F(TextPageTest, PutFixedWritesTheFormattedValue) {
  SetPageSize(80, 5);
  PutFixed(10, 2, 0.0123, 5, 4);
  std::string got;
  // Reads six columns, because 0.0123 is one character longer than the width of 5 and is written
  // in full.
  for (int c = 10; c < 16; ++c) got += CharAt(c, 2);
  EXPECT_EQ(got, "0.0123");
}

}  // namespace
