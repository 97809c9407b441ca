#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit_probe_runner.h"

namespace {

using toolkit_test::ProbeRun;
using toolkit_test::RunProbe;
using toolkit_test::TempDir;

constexpr int kWidth = 5;  // items "I001" .. in 5-byte slots, 5-cell columns

struct MenuState {
  int bar = 0;
  std::vector<std::string> rows;
};

// The state the hook saw when the last key (Enter) arrived.
MenuState LastKeyState(const ProbeRun& run) {
  MenuState s;
  for (const std::string& l : run.out) {
    if (l.rfind("key ", 0) != 0) continue;
    s = MenuState{};
    std::istringstream in(l.substr(7));
    in >> s.bar;
    std::string rest;
    std::getline(in, rest);
    for (size_t p = rest.find('|'); p != std::string::npos;) {
      const size_t q = rest.find('|', p + 1);
      if (q == std::string::npos) break;
      s.rows.push_back(rest.substr(p + 1, q - p - 1));
      p = q;
    }
  }
  return s;
}

std::string Item(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "I%03d ", i);
  return buf;
}

// The menu area as it must look with grid row `top` first.
std::vector<std::string> ExpectedRows(int n, int r, int c, int top) {
  std::vector<std::string> rows;
  for (int row = 0; row < r; ++row) {
    std::string s;
    for (int k = 0; k < c; ++k) {
      const int idx = (top + row) * c + k;
      s += idx < n ? Item(idx + 1) : std::string(kWidth, ' ');
    }
    rows.push_back(s);
  }
  return rows;
}

struct PagingCase {
  int n, r, c;
  const char* keys;
  int result;    // item chosen with Enter
  int firstRow;  // first visible grid row
};

// Bar moves and view rules worked out by hand from the menu's key table.
const PagingCase kPaging[] = {
    {5, 5, 1, "Down Down Down Down Down Down", 5, 0},  // Down on the last item stays
    {5, 5, 1, "Down Down Down Down Right", 1, 0},      // Right on the last wraps
    {5, 5, 1, "Left", 5, 0},
    {5, 5, 1, "End Home x Tab", 1, 0},  // no other key moves the bar
    {30, 5, 1, "PgDn", 6, 5},
    {30, 5, 1, "PgDn PgDn PgDn PgDn", 21, 20},
    {30, 5, 1, "PgDn PgDn PgDn PgDn PgDn", 30, 25},  // no whole page left: last item
    {12, 5, 1, "PgDn", 6, 5},
    {12, 5, 1, "PgDn PgDn", 12, 7},  // the last item on the bottom row
    {8, 5, 1, "PgDn", 8, 3},
    {30, 5, 1, "PgDn PgDn PgUp", 6, 5},
    {30, 5, 1, "Down Down PgUp", 1, 0},
    {30, 5, 1, "Down Down Down Down Down PgUp", 1, 0},
    {30, 5, 1, "PgDn Up", 5, 4},                  // one row above: scroll down
    {8, 5, 1, "Down Down Down Down Down", 6, 1},  // one row below: scroll up
    {8, 5, 1, "Down Down Down Down Down Up Up Up Up Up", 1, 0},
    {8, 5, 1, "Down Down Down Down Down Down Down Down Right", 1, 0},
    {23, 2, 5, "Down Down", 11, 1},
    {23, 2, 5, "Down Down Down Down Down", 23, 3},
    {23, 2, 5, "Left", 23, 3},  // the row's rest is cleared
    {23, 2, 5, "Left Right", 1, 0},
    {23, 2, 5, "Right Right Right Right Right", 6, 0},
    {23, 2, 5, "PgDn", 11, 2},
    {23, 2, 5, "PgDn PgDn", 23, 3},
    {23, 2, 5, "PgDn PgUp", 1, 0},
};

TEST(PopupMenu, PagingAndScrolling) {
  TempDir dir;
  for (const PagingCase& c : kPaging) {
    const ProbeRun run = RunProbe(dir.path, std::string(c.keys) + " Enter",
                                  {"menu", std::to_string(c.n), std::to_string(c.r),
                                   std::to_string(c.c), std::to_string(kWidth), "0", "-"});
    const std::string what = std::to_string(c.n) + " items " + std::to_string(c.r) + "x" +
                             std::to_string(c.c) + ": " + c.keys;
    ASSERT_EQ(run.status, 0) << what;
    EXPECT_EQ(run.Line("result"), "result " + std::to_string(c.result) + " last 13") << what;
    const MenuState s = LastKeyState(run);
    EXPECT_EQ(s.bar, c.result) << what;
    EXPECT_EQ(s.rows, ExpectedRows(c.n, c.r, c.c, c.firstRow)) << what;
    EXPECT_EQ(run.Line("restored"), "restored 1") << what;
  }
}

struct EndCase {
  const char* keys;
  const char* exitKeys;
  const char* result;
};

TEST(PopupMenu, EnterEscAndExitKeys) {
  const EndCase kEnds[] = {
      {"Down Enter", "-", "result 2 last 13"},
      {"Down Esc", "-", "result 0 last 27"},
      {"Down a", "ae", "result -1 last 97"},
      {"Down I", "I", "result -1 last 73"},  // also the letter of every item
      {"b Down Enter", "ae", "result 2 last 13"},
  };
  TempDir dir;
  for (const EndCase& c : kEnds) {
    const ProbeRun run = RunProbe(dir.path, c.keys, {"menu", "5", "5", "1", "18", "1", c.exitKeys});
    ASSERT_EQ(run.status, 0) << c.keys;
    EXPECT_EQ(run.Line("result"), c.result) << c.keys;
    EXPECT_EQ(run.Line("restored"), "restored 1") << c.keys;
  }
}

TEST(PopupMenu, HookSeesEveryKeyWithTheItemUnderTheBar) {
  TempDir dir;
  const ProbeRun run =
      RunProbe(dir.path, "Down x Down Enter", {"menu", "5", "5", "1", "5", "0", "-"});
  std::vector<std::string> keys;
  for (const std::string& l : run.out)
    if (l.rfind("key ", 0) == 0) keys.push_back(l.substr(0, l.find(" |")));
  EXPECT_EQ(keys, (std::vector<std::string>{"key 50 1", "key 2D 2", "key 50 2", "key 1C 3"}));
}

TEST(PopupMenu, FrameOneCellOutsideTheArea) {
  // The command menu's shape: 18-cell items at columns 5..22, rows 5..9.
  TempDir dir;
  const ProbeRun run =
      RunProbe(dir.path, "snap open Enter", {"menu", "5", "5", "1", "18", "1", "-", "18"});
  const toolkit_test::Snap* s = run.Find("open");
  ASSERT_NE(s, nullptr);
  using toolkit_test::Columns;
  EXPECT_EQ(Columns(s->rows[4], 4, 1), "╔");
  EXPECT_EQ(Columns(s->rows[4], 8, 1), "═");
  EXPECT_EQ(Columns(s->rows[4], 23, 1), "╗");
  EXPECT_EQ(Columns(s->rows[10], 4, 1), "╚");
  EXPECT_EQ(Columns(s->rows[10], 23, 1), "╝");
  EXPECT_EQ(Columns(s->rows[7], 4, 1), "║");
  EXPECT_EQ(Columns(s->rows[5], 5, 4), "I001");
  EXPECT_EQ(Columns(s->rows[9], 5, 4), "I005");

  // Columns wider than the items end two cells after the last item's start
  // plus its length: 5 + 2 * 6 + 5 - 2 = 20, the frame at column 21.
  const ProbeRun wide =
      RunProbe(dir.path, "snap open Enter", {"menu", "6", "2", "3", "6", "2", "-"});
  s = wide.Find("open");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Columns(s->rows[4], 4, 1), "┌");
  EXPECT_EQ(Columns(s->rows[4], 21, 1), "┐");
  EXPECT_EQ(Columns(s->rows[7], 21, 1), "┘");
  EXPECT_EQ(Columns(s->rows[6], 5, 16), "I004  I005  I006");
}

struct ColourCase {
  const char* mode;
  int item, bar, frame, frameAfter;
};

TEST(PopupMenu, ColoursOfColourAndMonochromeScreens) {
  const ColourCase kColours[] = {
      {"colour", 0x1E, 0x3F, 0x70, 0x70},  // yellow on blue, bright white on cyan
      {"mono", 0x07, 0x70, 0x0F, 0x07},    // the frame drops to normal intensity at the end
  };
  TempDir dir;
  for (const ColourCase& c : kColours) {
    std::vector<std::string> args = {"menu", "5", "5", "1", "18", "1", "-", "18"};
    if (std::string(c.mode) == "mono") args.push_back("mono");
    const ProbeRun run = RunProbe(dir.path, "snap open Down Enter", args, {"--screen-attrs"});
    ASSERT_EQ(run.Line("colour"), std::string("colour ") + (args.size() == 9 ? "0" : "1"));
    const toolkit_test::Snap* open = run.Find("open");
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(open->attrs.size(), 25u);
    EXPECT_EQ(open->Attr(5, 5), c.bar) << c.mode;
    EXPECT_EQ(open->Attr(8, 5), c.bar) << c.mode;  // the bar covers the item's text only
    EXPECT_EQ(open->Attr(9, 5), c.item) << c.mode;
    EXPECT_EQ(open->Attr(5, 6), c.item) << c.mode;
    EXPECT_EQ(open->Attr(4, 4), c.frame) << c.mode;
    EXPECT_EQ(open->Attr(23, 9), c.frame) << c.mode;
    EXPECT_EQ(open->Attr(24, 10), 0x08) << c.mode;  // shadow
    const toolkit_test::Snap& end = run.snaps.back();
    ASSERT_EQ(end.attrs.size(), 25u);
    EXPECT_EQ(end.Attr(4, 4), c.frameAfter) << c.mode;
    EXPECT_EQ(end.Attr(5, 6), c.bar) << c.mode;  // Enter leaves the bar painted
  }
}

}  // namespace
