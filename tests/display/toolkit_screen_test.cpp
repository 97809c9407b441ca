/*
 * Checks the text screen routines by calling them and then reading characters, attributes and the
 * cursor from the platform layer or the toolkit's own getters. WriteAt, GotoXY and the clears take
 * positions relative to the current window, while SetWindow, DrawFrame and GetCursor work in
 * screen coordinates. Window, attribute, cursor and colourScreen are shared by the whole process,
 * so the fixture calls InitScreen before each of its tests. After that a blank cell holds ' ',
 * while a cleared cell holds code 0, and the tests rely on that difference.
 */
#include <gtest/gtest.h>

#include <string>

#include "display/toolkit/screen.h"
#include "platform/platform.h"

namespace {

using namespace glimdar;

// Copies the codes unchanged, so a cell holding code 0 does not compare equal to a blank.
std::string Row(int row, int from, int n) {
  std::string s;
  for (int c = from; c < from + n; ++c) s += static_cast<char>(plat::cell(c, row).ch);
  return s;
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char prog[] = "glimdar";
    // The program name alone, with no option that could switch the toolkit to monochrome.
    char* argv[] = {prog, nullptr};
    InitScreen(1, argv);
  }
};

TEST_F(ScreenTest, WriteAtIsClippedToTheWindow) {
  // The window covers columns 10 to 19 and rows 5 to 8. Text written at 5,1 starts at screen
  // column 15 of row 6, so five of its ten letters fit and column 20 stays blank.
  SetWindow(10, 5, 19, 8);
  WriteAt(5, 1, "ABCDEFGHIJ");
  EXPECT_EQ(Row(6, 15, 6), "ABCDE ");
  int16_t col = 0, row = 0;
  GetCursor(col, row);
  // The cursor ends just after the last letter written, here one column outside the window.
  EXPECT_EQ(col, 20);
  EXPECT_EQ(row, 6);

  WriteAt(10, 0, "X");  // column beyond the window
  WriteAt(0, 4, "Y");   // row below it
  WriteAt(-1, 0, "Z");
  // Eleven columns, so that screen column 20, where X would have landed, is looked at too.
  EXPECT_EQ(Row(5, 10, 11), std::string(11, ' '));
  EXPECT_EQ(Row(9, 10, 10), std::string(10, ' '));

  // The explicit length carries the zero byte into the view. Made from the plain literal, the view
  // would end after AB and the stop inside WriteAt would not be exercised.
  WriteAt(0, 2, std::string_view("AB\0CD", 5));  // stops at the zero byte
  EXPECT_EQ(Row(7, 10, 5), "AB   ");
}

TEST_F(ScreenTest, WritesUseTheCurrentAttributeAndClearsWriteCodeZero) {
  SetForeground(Colour::Brown);
  SetBackground(Colour::Blue);
  // 0 turns brightness on and 1 turns it off. Blue background gives 0x10, brown 0x06 and
  // brightness 0x08, together 0x1E.
  SetIntensity(0);
  WriteAt(0, 0, "hi");
  EXPECT_EQ(plat::cell(0, 0).attr, 0x1E);
  SetWindow(0, 0, 9, 0);
  GotoXY(1, 0);
  ClearToLineEnd();
  EXPECT_EQ(plat::cell(0, 0).ch, 'h');
  EXPECT_EQ(plat::cell(1, 0).ch, 0);
  EXPECT_EQ(plat::cell(9, 0).ch, 0);
  EXPECT_EQ(plat::cell(10, 0).ch, ' ');
}

// One clear routine and its expected result. Each run starts with the window on screen columns 10
// to 19, which hold the letters a to j; lambdas without captures convert to the plain function
// pointer.
struct ClearCase {
  const char* what;
  void (*run)();
  const char* row;  // the window row 2..11 after it, '.' for code 0
};

const ClearCase kClears[] = {
    {"ClearToLineEnd",
     [] {
       GotoXY(3, 0);
       ClearToLineEnd();
     },
     "abc......."},
    {"ClearToLineStart",
     [] {
       GotoXY(3, 0);
       ClearToLineStart();
     },
     "....efghij"},
    {"ClearLine",
     [] {
       GotoXY(3, 0);
       ClearLine();
     },
     ".........."},
    {"ClearAtCursor",
     [] {
       GotoXY(3, 0);
       ClearAtCursor(2);
     },
     "abc..fghij"},
    {"ClearAtCursor past the edge",
     [] {
       GotoXY(8, 0);
       // Five cells from column 8 would reach column 12, so the clear is cut to columns 8 and 9.
       ClearAtCursor(5);
     },
     "abcdefgh.."},
    {"ClearAt", [] { ClearAt(1, 0, 3); }, "a...efghij"},
    {"ClearAt outside", [] { ClearAt(10, 0, 3); }, "abcdefghij"},
};

TEST_F(ScreenTest, ClearsStayInsideTheWindow) {
  for (const ClearCase& c : kClears) {
    // The case before left a ten-column window, which would cut off the 30 characters written
    // next.
    FullScreenWindow();
    WriteAt(0, 3, "0123456789abcdefghij0123456789");
    SetWindow(10, 3, 19, 3);
    c.run();
    std::string row;
    for (int col = 10; col < 20; ++col) {
      const uint8_t ch = plat::cell(col, 3).ch;
      row += ch == 0 ? '.' : static_cast<char>(ch);
    }
    EXPECT_EQ(row, c.row) << c.what;
    // The digits on both sides of the window show that a clear did not run over its edge.
    EXPECT_EQ(plat::cell(9, 3).ch, '9') << c.what;
    EXPECT_EQ(plat::cell(20, 3).ch, '0') << c.what;
  }
}

TEST_F(ScreenTest, WindowScrollsMoveCellsAndClearTheFreedOnes) {
  // Fills a window of four columns and three rows, and puts Z just to the right of it. The full
  // window comes first because the earlier scroll left the small one set.
  const auto fill = [] {
    FullScreenWindow();
    WriteAt(0, 0, "abcd");
    WriteAt(0, 1, "efgh");
    WriteAt(0, 2, "ijkl");
    WriteAt(4, 0, "Z");
    SetWindow(0, 0, 3, 2);
  };
  const auto rows = [] {
    std::string s;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) {
        const uint8_t ch = plat::cell(c, r).ch;
        s += ch == 0 ? '.' : static_cast<char>(ch);
      }
      s += '/';
    }
    return s;
  };
  fill();
  ScrollWindowUp(1);
  EXPECT_EQ(rows(), "efgh/ijkl/..../");
  fill();
  ScrollWindowDown(2);
  EXPECT_EQ(rows(), "..../..../abcd/");
  fill();
  ScrollWindowLeft(1);
  EXPECT_EQ(rows(), "bcd./fgh./jkl./");
  fill();
  ScrollWindowRight(3);
  EXPECT_EQ(rows(), "...a/...e/...i/");
  fill();
  // A count larger than the three rows clears the whole window.
  ScrollWindowUp(7);
  EXPECT_EQ(rows(), "..../..../..../");
  EXPECT_EQ(plat::cell(4, 0).ch, 'Z');  // outside the window
}

struct FrameCase {
  int16_t left, top, right, bottom;
  bool bottomShadow, rightShadow;
};

// The shadow is attribute 0x08 on the row below the frame, from left + 1 to right, and on the
// column to its right, from top + 1 to bottom + 1. A side that touches the screen edge gets none.
TEST_F(ScreenTest, DrawFrameShadowRules) {
  const FrameCase kCases[] = {
      {10, 5, 20, 10, true, true},
      {10, 5, 20, 24, false, true},
      {10, 5, 79, 10, true, false},
      {0, 0, 79, 24, false, false},
  };
  for (const FrameCase& f : kCases) {
    // A fresh screen for each frame; shadows of the frame before would otherwise be counted below.
    char prog[] = "glimdar";
    char* argv[] = {prog, nullptr};
    InitScreen(1, argv);
    SetAttribute(0x70);
    DrawFrame(f.left, f.top, f.right, f.bottom, 1);
    const std::string at = std::to_string(f.right) + "," + std::to_string(f.bottom);
    EXPECT_EQ(plat::cell(f.left, f.top).ch, 0xC9) << at;
    EXPECT_EQ(plat::cell(f.right, f.bottom).ch, 0xBC) << at;
    EXPECT_EQ(plat::cell(f.left + 1, f.top).ch, 0xCD) << at;
    EXPECT_EQ(plat::cell(f.left, f.top + 1).ch, 0xBA) << at;
    EXPECT_EQ(plat::cell(f.left, f.top).attr, 0x70) << at;
    if (f.bottom < 24) {
      EXPECT_EQ(plat::cell(f.left, f.bottom + 1).attr, 0x07) << at;
      for (int c = f.left + 1; c <= f.right; ++c)
        EXPECT_EQ(plat::cell(c, f.bottom + 1).attr, f.bottomShadow ? 0x08 : 0x07) << at;
      EXPECT_EQ(plat::cell(f.left + 1, f.bottom + 1).ch, ' ') << "shadow keeps characters";
    }
    if (f.right < 79) {
      EXPECT_EQ(plat::cell(f.right + 1, f.top).attr, 0x07) << at;
      // A frame ending on row 24 has no row below it, so its right shadow stops there.
      for (int r = f.top + 1; r <= std::min<int>(f.bottom + 1, 24); ++r)
        EXPECT_EQ(plat::cell(f.right + 1, r).attr, f.rightShadow ? 0x08 : 0x07) << at;
    }
    int shadowed = 0;
    // Counting over the whole screen finds a shadow cell in a wrong place too. For the first frame
    // the count is 20 - 10 = 10 below plus 11 - 5 = 6 at the right, 16 in all; for the second it
    // is 24 - 5 = 19.
    for (int i = 0; i < 80 * 25; ++i) shadowed += plat::screen()[i].attr == 0x08;
    const int expected = (f.bottomShadow ? f.right - f.left : 0) +
                         (f.rightShadow ? std::min<int>(f.bottom + 1, 24) - f.top : 0);
    EXPECT_EQ(shadowed, expected) << at;
  }
}

TEST_F(ScreenTest, SingleFrameAndCursorAtWindowCorner) {
  SetWindow(30, 10, 40, 12);
  // The frame lies outside the window and is drawn whole, since DrawFrame does not clip to it. The
  // cursor is expected at the window's top left corner afterwards.
  DrawFrame(2, 2, 8, 6, 2);
  EXPECT_EQ(plat::cell(2, 2).ch, 0xDA);
  EXPECT_EQ(plat::cell(8, 2).ch, 0xBF);
  EXPECT_EQ(plat::cell(2, 6).ch, 0xC0);
  EXPECT_EQ(plat::cell(8, 6).ch, 0xD9);
  EXPECT_EQ(plat::cell(5, 6).ch, 0xC4);
  EXPECT_EQ(plat::cell(8, 4).ch, 0xB3);
  EXPECT_EQ(plat::cursor_col(), 30);
  EXPECT_EQ(plat::cursor_row(), 10);
}

TEST_F(ScreenTest, MonochromeHonoursOnlyBlackAndWhite) {
  // Set by hand after InitScreen; the next test's SetUp lets InitScreen decide it again.
  colourScreen = false;
  SetAttribute(0x07);
  SetForeground(Colour::Blue);
  EXPECT_EQ(CurrentAttribute(), 0x07);
  SetForeground(Colour::Black);
  EXPECT_EQ(CurrentAttribute(), 0x00);
  SetForeground(Colour::White);
  EXPECT_EQ(CurrentAttribute(), 0x07);
  // Colours other than black and white leave the attribute as it was.
  SetBackground(Colour::Cyan);
  EXPECT_EQ(CurrentAttribute(), 0x07);
  SetBackground(Colour::White);
  EXPECT_EQ(CurrentAttribute(), 0x77);
  SetBackground(Colour::Black);
  EXPECT_EQ(CurrentAttribute(), 0x07);

  colourScreen = true;
  SetForeground(Colour::Red);    // code 4
  SetBackground(Colour::Green);  // code 2
  EXPECT_EQ(CurrentAttribute(), 0x24);
  // Adds brightness 0x08 and blink 0x80 to 0x24, which gives 0xAC. For blink too, 0 means on and 1
  // means off.
  SetIntensity(0);
  SetBlink(0);
  EXPECT_EQ(CurrentAttribute(), 0xAC);
  SetIntensity(5);  // neither 0 nor 1: nothing
  SetBlink(1);
  SetIntensity(1);
  EXPECT_EQ(CurrentAttribute(), 0x24);
}

TEST_F(ScreenTest, SetAttributesKeepsCharactersAndUsesCodesOnMonochromeToo) {
  colourScreen = false;
  WriteAt(0, 0, "abcdef");
  SetWindow(0, 0, 3, 0);
  // Ten cells from column 1 are cut at column 3. Brown and blue take effect here although
  // SetForeground and SetBackground would ignore them on a monochrome screen.
  SetAttributes(1, 0, 10, Colour::Brown, Colour::Blue, 0, 1);
  EXPECT_EQ(plat::cell(0, 0).attr, 0x07);
  EXPECT_EQ(plat::cell(1, 0).attr, 0x1E);
  EXPECT_EQ(plat::cell(3, 0).attr, 0x1E);
  EXPECT_EQ(plat::cell(4, 0).attr, 0x07);  // clipped at the window
  EXPECT_EQ(plat::cell(2, 0).ch, 'c');
  // White is 0x07, cyan background 0x30 and blink 0x80, which together make 0xB7.
  SetAttributes(0, 0, 1, Colour::White, Colour::Cyan, 1, 0);
  EXPECT_EQ(plat::cell(0, 0).attr, 0xB7);
  SetAttributes(4, 0, 1, Colour::White, Colour::Cyan, 1, 0);  // outside: nothing
  EXPECT_EQ(plat::cell(4, 0).attr, 0x07);
}

TEST(ScreenStartUp, MonochromeOption) {
  struct Case {
    std::vector<std::string> args;
    bool mono;
  };
  // The expected values fit this rule: the first argument starting with '/' or '[' decides, and it
  // means monochrome if its next letter is M or m, whatever follows. So /X hides a later /M, while
  // a plain x is passed over.
  const Case kCases[] = {
      {{}, false},       {{"/M"}, true},        {{"/m"}, true},  {{"[M"}, true},
      {{"[mono"}, true}, {{"/X", "/M"}, false}, {{"-M"}, false}, {{"x", "/Mx"}, true},
  };
  // In video mode 7 the colour flag is expected to be false whatever the options say.
  const bool colourMode = plat::video_mode() != 7;
  for (const Case& c : kCases) {
    std::vector<std::string> store = {"glimdar"};
    store.insert(store.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // Pointers are taken once store is complete, because adding strings later could move them and
    // leave argv pointing at freed memory.
    for (std::string& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    InitScreen(static_cast<int>(store.size()), argv.data());
    EXPECT_EQ(colourScreen, colourMode && !c.mono) << (c.args.empty() ? "" : c.args.back());
  }
}

TEST_F(ScreenTest, StacksRestoreAndEmptyStacksDoNothing) {
  SetWindow(5, 5, 10, 10);
  PopWindow();  // only the start record: the full screen
  const WindowBounds full = CurrentWindow();
  EXPECT_EQ(full.left, 0);
  EXPECT_EQ(full.right, 79);
  EXPECT_EQ(full.top, 0);
  EXPECT_EQ(full.bottom, 24);
  PopWindow();
  EXPECT_EQ(CurrentWindow().right, 79);

  SetWindow(5, 6, 10, 11);
  PushWindow();
  SetWindow(1, 1, 2, 2);
  // Popping brings back the window and also puts the cursor in its top left corner, 5,6.
  PopWindow();
  EXPECT_EQ(CurrentWindow().left, 5);
  EXPECT_EQ(CurrentWindow().bottom, 11);
  EXPECT_EQ(plat::cursor_col(), 5);
  EXPECT_EQ(plat::cursor_row(), 6);

  FullScreenWindow();
  WriteAt(0, 0, "before");
  RestoreScreen();  // nothing saved
  EXPECT_EQ(Row(0, 0, 6), "before");
  SaveScreen();
  WriteAt(0, 0, "second");
  SaveScreen();
  WriteAt(0, 0, "third!");
  // Saved screens come back last in, first out: "second" first, then "before".
  RestoreScreen();
  EXPECT_EQ(Row(0, 0, 6), "second");
  RestoreScreen();
  EXPECT_EQ(Row(0, 0, 6), "before");

  SetAttribute(0x1E);
  PopAttribute();  // empty
  EXPECT_EQ(CurrentAttribute(), 0x1E);
  PushAttribute();
  SetAttribute(0x70);
  PopAttribute();
  EXPECT_EQ(CurrentAttribute(), 0x1E);

  GotoXY(7, 3);
  SetCursorType(2);
  SaveCursor();
  GotoXY(1, 1);
  SetCursorType(1);
  // The shape is saved along with the position: type 2 was set before the save and type 1 after
  // it.
  RestoreCursor();
  EXPECT_EQ(plat::cursor_col(), 7);
  EXPECT_EQ(plat::cursor_row(), 3);
  EXPECT_GE(plat::cursor_shape_start(), 0x20);
  RestoreCursor();  // empty
  EXPECT_EQ(plat::cursor_col(), 7);
}

TEST_F(ScreenTest, CursorMovesStopAtTheWindowEdges) {
  SetWindow(10, 10, 20, 15);
  // Window position 2,2 is screen 12,12. Five rows up would be row 7, so the move stops at the
  // window's top row 10.
  GotoXY(2, 2);
  CursorUp(5);
  EXPECT_EQ(plat::cursor_row(), 10);
  CursorDown(50);
  EXPECT_EQ(plat::cursor_row(), 15);
  CursorRight(50);
  EXPECT_EQ(plat::cursor_col(), 20);
  CursorLeft(3);
  EXPECT_EQ(plat::cursor_col(), 17);
  CursorLeft(30);
  EXPECT_EQ(plat::cursor_col(), 10);
  // The window has eleven columns, 0 to 10. Unlike the relative moves, GotoXY refuses a position
  // outside instead of stopping at the edge.
  GotoXY(11, 0);  // outside: nothing
  EXPECT_EQ(plat::cursor_col(), 10);
}

}  // namespace
