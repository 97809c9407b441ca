/*
 * Checks the line editor, the file viewer and key input through a probe driven by scripted keys.
 * Each test hands RunProbe a key script and a command such as edit or view, then reads the status,
 * printed lines or labelled screens of the returned ProbeRun. The word snap records the screen at
 * that point, so it stands before the key that closes the editor or viewer. Viewer tests share a
 * fixture that writes the file first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "toolkit_probe_runner.h"

namespace {

namespace fs = std::filesystem;
using toolkit_test::Columns;
using toolkit_test::ProbeRun;
using toolkit_test::RunProbe;
using toolkit_test::Snap;
using toolkit_test::TempDir;
using toolkit_test::WriteFile;

struct EditCase {
  const char* text;
  const char* capacity;
  const char* keys;
  const char* result;  // the probe's line
};

// Typing starts in insert mode at the end of the text, or on the last cell when the text fills the
// capacity. So abcde in 5 cells starts on e, two Lefts reach c, and after Ins the X and Y
// overwrite c and d: abXYe. Scan 1C is Enter, 01 Esc and 3B F1.
const EditCase kEdits[] = {
    {"*.TRE", "12", "Bksp Bksp Bksp \"DIS\" Enter", "text [*.DIS] scan 1C"},
    {"*.TRE", "12", "Bksp x Esc", "text [*.TRE] scan 01"},
    {"*.TRE", "12", "Bksp F1", "text [*.TRE] scan 3B"},
    {"abcde", "5", "x Enter", "text [abcde] scan 1C"},  // full: refused with a beep
    {"abcde", "5", "Ins Left Left X Y Enter", "text [abXYe] scan 1C"},
    {"abc", "3", "Ins x y Enter", "text [aby] scan 1C"},  // stays on the last cell
    {"abcde", "10", "Left Left Del Enter", "text [abce] scan 1C"},
    {"abcde", "10", "Del Enter", "text [abcde] scan 1C"},  // nothing under the end
    {"ab", "10", "Right Right X Enter", "text [abX] scan 1C"},
    {"abc", "4", "Left Left Left Left Z Enter", "text [Zabc] scan 1C"},
    {"", "3", "\"abcd\" Enter", "text [abc] scan 1C"},
    {"ab", "5", "Left Left Bksp Enter", "text [ab] scan 1C"},
    {"ab", "5", "Left Bksp Enter", "text [b] scan 1C"},
    {"ab", "5", "Ins Left Q Ins R Enter", "text [aQR] scan 1C"},
};

TEST(EditLine, KeysEditTheWorkBufferAndOnlyEnterKeepsIt) {
  TempDir dir;
  for (const EditCase& c : kEdits) {
    const ProbeRun run = RunProbe(dir.path, c.keys, {"edit", c.text, c.capacity});
    ASSERT_EQ(run.status, 0) << c.keys;
    EXPECT_EQ(run.Line("text"), c.result) << c.text << " / " << c.keys;
  }
}

TEST(EditLine, ShowsTheFieldAtTheCursor) {
  TempDir dir;
  const ProbeRun run = RunProbe(dir.path, "Left \"Q\" snap s Enter", {"edit", "abc", "6"});
  const Snap* s = run.Find("s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Columns(s->rows[5], 10, 7), "abQc   ");
}

class ViewFileTest : public ::testing::Test {
 protected:
  // dir must stay above file: members are initialised in declaration order, and file is built from
  // dir.path.
  TempDir dir;
  fs::path file = dir.path / "view.txt";
  ProbeRun View(const std::string& content, const std::string& keys) {
    WriteFile(file, content);
    return RunProbe(dir.path, keys, {"view", file.string()});
  }
  // Screen rows 11 to 23 hold the text, 13 lines of 77 cells from column 2; rows 10 and 24 carry
  // the frame.
  static std::string Box(const Snap& s, int row) { return Columns(s.rows[row], 2, 77); }
};

// Fills up to a whole box row, so a comparison also catches anything left to the right of the
// text.
std::string Padded(const std::string& s, size_t n = 77) {
  std::string p = s;
  p.resize(n, ' ');
  return p;
}

TEST_F(ViewFileTest, ShortFileDoesNotScrollPastItsLastLine) {
  const ProbeRun run =
      View("l1\r\nl2\r\nl3\r\nl4\r\nl5\r\n", "snap first Down Down PgDn Down snap after Esc");
  ASSERT_EQ(run.status, 0);
  const Snap* first = run.Find("first");
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Box(*first, 11 + i), Padded("l" + std::to_string(i + 1)));
  EXPECT_EQ(Box(*first, 16), Padded(""));
  EXPECT_EQ(Columns(first->rows[10], 1, 1), "┌");
  EXPECT_EQ(Columns(first->rows[10], 4, file.string().size() + 2), " " + file.string() + " ");
  EXPECT_EQ(Columns(first->rows[24], 58, 18), " Hit Esc to exit  ");
  // Five lines fit in the 13 rows, so the scrolling keys must leave the whole screen unchanged.
  EXPECT_EQ(first->rows, run.Find("after")->rows);
  // Esc put the screen back.
  const Snap& last = run.snaps.back();
  EXPECT_EQ(Columns(last.rows[12], 20, 12), "PROBE SCREEN");
  EXPECT_EQ(Columns(last.rows[11], 2, 2), "  ");
}

TEST_F(ViewFileTest, LongLinesContinueAndTabsGoToMultiplesOfEight) {
  std::string eighty;
  for (int i = 0; i < 8; ++i) eighty += "0123456789";
  // Lines break at 80 columns, so the 100 characters here give one row of 80 and one of 20. The
  // tab after a goes from column 1 to 8, the one after eight letters from 8 to 16.
  const ProbeRun run = View(
      eighty + std::string(20, 'x') + "\r\na\tb\r\nabcdefgh\tY\r\n\tz\nlf only\n", "snap s Esc");
  const Snap* s = run.Find("s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Box(*s, 11), eighty.substr(0, 77));  // the box shows 77 of the 80 columns
  EXPECT_EQ(Box(*s, 12), Padded(std::string(20, 'x')));
  EXPECT_EQ(Box(*s, 13), Padded("a       b"));
  EXPECT_EQ(Box(*s, 14), Padded("abcdefgh        Y"));
  EXPECT_EQ(Box(*s, 15), Padded("        z"));
  EXPECT_EQ(Box(*s, 16), Padded("lf only"));
  EXPECT_EQ(Box(*s, 17), Padded(""));
}

TEST_F(ViewFileTest, ReadsOnlyAsFarAsTheUserScrolls) {
  std::string text;
  for (int i = 1; i <= 40; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line %02d\r\n", i);
    text += line;
  }
  const ProbeRun run = View(text,
                            "PgDn snap pg Down snap down Home snap home PgDn PgDn PgDn "
                            "snap end Up snap up PgUp snap pgup Esc");
  const auto top = [&](const char* label) {
    const Snap* s = run.Find(label);
    return s == nullptr ? std::string("no snap") : Box(*s, 11).substr(0, 7);
  };
  EXPECT_EQ(top("pg"), "line 14");
  EXPECT_EQ(top("down"), "line 15");
  EXPECT_EQ(top("home"), "line 01");
  EXPECT_EQ(top("end"), "line 28");  // 40 lines, 13 shown
  ASSERT_NE(run.Find("end"), nullptr);
  EXPECT_EQ(Box(*run.Find("end"), 23).substr(0, 7), "line 40");
  EXPECT_EQ(top("up"), "line 27");
  EXPECT_EQ(top("pgup"), "line 14");
}

TEST_F(ViewFileTest, ShowsAtMost800Lines) {
  std::string text;
  for (int i = 1; i <= 900; ++i) text += "L" + std::to_string(i) + "\r\n";
  std::string keys;
  // 70 pages of 13 lines make 910, enough to pass all 900 if nothing stopped them. With the end at
  // 800 the top row is 800 - 12 = 788.
  for (int i = 0; i < 70; ++i) keys += "PgDn ";
  const ProbeRun run = View(text, keys + "snap end Esc");
  const Snap* s = run.Find("end");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Box(*s, 23), Padded("L800"));
  EXPECT_EQ(Box(*s, 11), Padded("L788"));
}

TEST_F(ViewFileTest, AFileThatCannotBeOpenedShowsNothing) {
  for (const fs::path& p : {dir.path / "missing.txt", dir.path}) {
    const ProbeRun run = RunProbe(dir.path, "", {"view", p.string()});
    EXPECT_EQ(run.status, 0) << p;  // returned without waiting for a key
    EXPECT_EQ(run.Line("viewed"), "viewed");
    ASSERT_FALSE(run.snaps.empty());
    EXPECT_EQ(Columns(run.snaps.back().rows[10], 0, 80), std::string(80, ' ')) << p;
  }
}

TEST_F(ViewFileTest, TheTreesPageNeitherShowsThroughNorLosesItsColours) {
  WriteFile(file, "first\r\nsecond\r\n");
  const ProbeRun run = RunProbe(dir.path, "snap s Esc", {"viewafter", file.string()});
  const Snap* s = run.Find("s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Box(*s, 11), Padded("first"));
  EXPECT_EQ(Box(*s, 12), Padded("second"));
  EXPECT_EQ(Box(*s, 13), Padded(""));
  EXPECT_EQ(run.Line("page"), "page open 0 attribute 17");
}

TEST(KeyInput, ShiftStateAndKeysLookedAtStayWaiting) {
  TempDir dir;
  const ProbeRun run = RunProbe(dir.path, "Shift+Right a !b c", {"keys", "4"});
  ASSERT_EQ(run.status, 0);
  // shiftState printed from element 7 (RightShift) down to element 0 (Insert).
  EXPECT_EQ(run.out.at(1), "waiting 0 peek 00 key 4D 00 shift 01000000");
  EXPECT_EQ(run.out.at(2), "waiting 0 peek 00 key 1E 61 shift 00000000");
  // b, marked with !, is already waiting here: peek shows scan 30, and the read still returns 30
  // with character 62, so looking did not take the key.
  EXPECT_EQ(run.out.at(3), "waiting 1 peek 30 key 30 62 shift 00000000");
  EXPECT_EQ(run.out.at(4), "waiting 0 peek 00 key 2E 63 shift 00000000");
}

}  // namespace
