// Menu rules, driven through kit_probe. The probe's menu is untitled at
// column 5, row 3, with " \aAlpha ", " \aBeta ", " \aGamma ": the box spans
// columns 5-14 and rows 3-7, items on rows 4-6 (0-based rows 3-5 in the
// scripts), interior columns 6-13, "Esc" in columns 11-13 of row 7.
#include <gtest/gtest.h>

#include "tests/uikit/headless_run.h"

namespace {

using vxtest::q;

const std::string kProbe = std::string(VX_BIN) + "/kit_probe";
// The string starts with a blank so that it can be appended straight to "menu" or to its
// arguments. Each quoted word is one item, its inner blanks belong to the item's text, and '^'
// stands in front of the hot letter.
const std::string kItems = " ' ^Alpha ' ' ^Beta ' ' ^Gamma '";

// One script and the outcome expected of it. The keys are played into the open menu, while options
// go to the headless run itself rather than to the menu.
struct MenuCase {
  const char* what;
  const char* args;   // before the items
  const char* items;  // null: the three above
  const char* keys;
  const char* options;
  const char* first;  // first line printed
};

// A case where nothing should be chosen usually ends in Enter, so that the result tells where the
// bar stands. The mouse cells are 0-based: "click 7 4" is column 8, row 5, on Beta, so the first
// click moves the bar there and the second returns 2. "click 3 4" and "click 14 4" are columns 4
// and 15, just outside the box. 'B' (66) and 'b' (98) differ by 32, and so do '5' (53) and 'U'
// (85), hence the case that 'U' must not choose the item with hot letter '5'.
const MenuCase kCases[] = {
    {"Enter takes the highlighted item", "", nullptr, "Enter", "", "result=1 cur=1"},
    {"cur 0 opens on item 1", "-c 0", nullptr, "Enter", "", "result=1 cur=1"},
    {"negative cur opens on item 1", "-c -4", nullptr, "Enter", "", "result=1 cur=1"},
    {"cur beyond the items opens on the last", "-c 9", nullptr, "Enter", "", "result=3 cur=3"},
    {"Down", "", nullptr, "Down Enter", "", "result=2 cur=2"},
    {"Up on item 1 wraps to the last", "", nullptr, "Up Enter", "", "result=3 cur=3"},
    {"Down on the last wraps to item 1", "-c 3", nullptr, "Down Enter", "", "result=1 cur=1"},
    {"End", "", nullptr, "End Enter", "", "result=3 cur=3"},
    {"PgDn acts like End", "", nullptr, "PgDn Enter", "", "result=3 cur=3"},
    {"Home", "-c 3", nullptr, "Home Enter", "", "result=1 cur=1"},
    {"PgUp acts like Home", "-c 3", nullptr, "PgUp Enter", "", "result=1 cur=1"},
    {"a hot letter moves, the second time it chooses", "", nullptr, "b b", "", "result=2 cur=2"},
    {"an upper-case hot letter answers the capital too", "", nullptr, "B B", "", "result=2 cur=2"},
    {"a hot letter moves without choosing", "", nullptr, "g Enter", "", "result=3 cur=3"},
    {"the highlighted item's letter chooses at once", "", nullptr, "a", "", "result=1 cur=1"},
    {"an unknown letter beeps and changes nothing", "", nullptr, "z Enter", "", "result=1 cur=1"},
    {"an unknown extended key beeps", "", nullptr, "F1 Enter", "", "result=1 cur=1"},
    {"Esc cancels", "-c 2", nullptr, "Esc", "", "result=0 cur=0"},
    {"digit hot letters", "", "' 9^5%' ' 1^0%'", "0 0", "", "result=2 cur=2"},
    {"a capital letter 32 above a digit hot letter beeps", "-c 2", "' 9^5%' ' 1^0%'", "U Enter", "",
     "result=2 cur=2"},
    {"a lower-case hot letter ignores the capital", "", "' ^alpha ' ' ^beta '", "B Enter", "",
     "result=1 cur=1"},
    {"a lower-case hot letter answers itself", "", "' ^alpha ' ' ^beta '", "b b", "",
     "result=2 cur=2"},
    {"a blank never matches an item without a hot letter", "", "' ^One ' ' Two '", "\" \" Enter",
     "", "result=1 cur=1"},
    // Mouse: 0-based cells in the scripts.
    {"a first click moves the bar, a second chooses", "", nullptr, "click 7 4 click 7 4", "",
     "result=2 cur=2"},
    {"the release after a moving press does nothing", "", nullptr, "click 7 4 Enter", "",
     "result=2 cur=2"},
    {"a click on the highlighted item chooses it", "", nullptr, "click 7 3", "", "result=1 cur=1"},
    {"the right button moves without choosing", "", nullptr,
     "press R 7 5 release 7 5 press R 7 5 release 7 5 Enter", "", "result=3 cur=3"},
    {"a right press on Esc cancels", "", nullptr, "press R 11 6", "", "result=0 cur=0"},
    {"a left click on Esc does not cancel: below the items means the last", "", nullptr,
     "click 11 6 Enter", "", "result=3 cur=3"},
    {"a click above the items means item 1", "-c 3", nullptr, "click 7 2 Enter", "",
     "result=1 cur=1"},
    {"a click beside the box does nothing", "-c 2", nullptr, "click 3 4 click 14 4 Enter", "",
     "result=2 cur=2"},
    {"a press while another button is held does not choose", "", nullptr,
     "press R 7 3 press L 7 3 release 7 3 Enter", "", "result=1 cur=1"},
    {"without a mouse the mouse does nothing", "", nullptr, "press R 11 6 click 7 4 Enter",
     "--no-mouse", "result=1 cur=1"},
};

// A mismatch is reported with the case's description and the loop goes on, so one run shows every
// rule that broke.
TEST(Menu, KeyAndMouseRules) {
  for (const auto& c : kCases) {
    vxtest::TempDir dir;
    // A case's own items need the separating blank added here, since kItems already brings one.
    const std::string items = c.items ? std::string(" ") + c.items : kItems;
    const auto r = vxtest::run_headless(dir.path, kProbe, std::string("menu ") + c.args + items,
                                        c.keys, c.options);
    // Keeps the line up to the blank after cur's value: "result=2 cur=2 y=kept ..." is cut at
    // position 14 to "result=2 cur=2". If the output has no "cur=", both searches give npos and
    // the whole output is compared, so it appears in the failure message.
    EXPECT_EQ(r.out.substr(0, r.out.find(' ', r.out.find("cur="))), c.first) << c.what;
  }
}

// One script feeds two menus in a row: the first choice ends one call and the keys left over go to
// the next. The second Enter returns 2 only because the bar opens where the first call left cur.
TEST(Menu, CurIsKeptBetweenCalls) {
  vxtest::TempDir dir;
  auto r = vxtest::run_headless(dir.path, kProbe, "menu" + kItems, "Down Enter Enter");
  EXPECT_EQ(r.out,
            "result=2 cur=2 y=kept screen=unchanged\nresult=2 cur=2 y=kept screen=unchanged\n");
  // After a cancel the next call opens on item 1.
  r = vxtest::run_headless(dir.path, kProbe, "menu -c 3" + kItems, "Esc Enter");
  // The start value 3 does not come back after Esc: cancelling sets cur to 0, and a menu opened
  // with cur 0 highlights item 1.
  EXPECT_EQ(r.out,
            "result=0 cur=0 y=kept screen=unchanged\nresult=1 cur=1 y=kept screen=unchanged\n");
}

// With -o 1 the screen must be as it was before the menu once it closes; with -o 0 the closed menu
// must leave a trace.
TEST(Menu, OptionDecidesWhetherTheScreenComesBack) {
  vxtest::TempDir dir;
  auto r = vxtest::run_headless(dir.path, kProbe, "menu -o 1" + kItems, "Enter");
  EXPECT_NE(r.out.find("screen=unchanged"), std::string::npos) << r.out;
  r = vxtest::run_headless(dir.path, kProbe, "menu -o 0" + kItems, "Enter");
  EXPECT_NE(r.out.find("screen=changed"), std::string::npos) << r.out;
  // A titled menu, whose rows are counted from y + 3 while it is open.
  r = vxtest::run_headless(dir.path, kProbe, "menu -t ' Pick one ' -o 1" + kItems, "Down Enter");
  // Checks y as well as the choice, because any shift of the rows made for the title has to be
  // undone by the time the menu returns.
  EXPECT_NE(r.out.find("result=2 cur=2 y=kept screen=unchanged"), std::string::npos) << r.out;
}

// The snapshot is taken before Enter closes the menu, so it shows the open box. Positions given to
// at() and attr() count from 1, unlike the mouse cells of the scripts: at(5, 3, 10) reads columns
// 5-14 of row 3, the full width of the box.
TEST(Menu, BoxBarAndEscLabel) {
  vxtest::TempDir dir;
  auto r = vxtest::run_headless(dir.path, kProbe, "menu -c 2" + kItems, "snap open Enter");
  const vxtest::Snap* s = r.find("open");
  // This has to be an ASSERT, since the lines below dereference s.
  ASSERT_NE(s, nullptr) << r.err;
  EXPECT_EQ(s->at(5, 3, 10), "┌────────┐");
  EXPECT_EQ(s->at(5, 4, 10), "│ Alpha  │");
  EXPECT_EQ(s->at(5, 5, 10), "│ Beta   │");
  EXPECT_EQ(s->at(5, 7, 10), "└─────Esc┘");
  // Bar on item 2 (white on blue, hot letter yellow on blue); item 1 black on
  // cyan with its hot letter white on cyan; shadow dark grey two columns wide.
  EXPECT_EQ(s->attr(6, 5), 0x1F);
  // Column 6 holds the item's leading blank and the hot letter mark takes no cell, so the hot
  // letter is in column 7.
  EXPECT_EQ(s->attr(7, 5), 0x1E);
  EXPECT_EQ(s->attr(6, 4), 0x30);
  EXPECT_EQ(s->attr(7, 4), 0x3F);
  // The middle of "Esc" has the colour of a hot letter, not that of the frame.
  EXPECT_EQ(s->attr(11, 7), 0x3F);
  // The box ends in column 14, so its shadow on the right fills columns 15 and 16. Below the last
  // row, 7, it is probed at both ends, columns 6 and 16.
  EXPECT_EQ(s->attr(15, 4), 0x08);
  EXPECT_EQ(s->attr(16, 4), 0x08);
  EXPECT_EQ(s->attr(6, 8), 0x08);
  EXPECT_EQ(s->attr(16, 8), 0x08);
  // These two cells lie just outside the shadow, so a shadow that is too wide or starts too far
  // left fails here.
  EXPECT_NE(s->attr(17, 4), 0x08);
  EXPECT_NE(s->attr(5, 8), 0x08);

  r = vxtest::run_headless(dir.path, kProbe, "menu" + kItems, "snap open Enter", "--no-mouse");
  // The run above replaced r, so the snapshot must be looked up again before s is used.
  s = r.find("open");
  ASSERT_NE(s, nullptr);
  // Without a mouse there is nothing to click, and the bottom edge is a plain line with no label.
  EXPECT_EQ(s->at(5, 7, 10), "└────────┘");
}

// The title moves the items down by three rows: the frame is on row 4, the title on row 6 between
// two empty rows, the items on rows 8-10 and the bottom edge on row 11.
TEST(Menu, TitledBoxLayout) {
  vxtest::TempDir dir;
  const auto r =
      vxtest::run_headless(dir.path, kProbe, "menu -t 'Go' -x 10 -y 4" + kItems, "snap open Enter");
  const vxtest::Snap* s = r.find("open");
  ASSERT_NE(s, nullptr) << r.err;
  // w = 9: rows 4-11, an empty row, the title (P = 1: no blanks), an empty row.
  EXPECT_EQ(s->at(10, 4, 10), "┌────────┐");
  EXPECT_EQ(s->at(10, 5, 10), "│        │");
  EXPECT_EQ(s->at(10, 6, 10), "│Go      │");
  EXPECT_EQ(s->at(10, 8, 10), "│ Alpha  │");
  EXPECT_EQ(s->at(10, 11, 10), "└─────Esc┘");
  // The title starts directly after the frame, in column 11, and is white on cyan.
  EXPECT_EQ(s->attr(11, 6), 0x3F);
}

}  // namespace
