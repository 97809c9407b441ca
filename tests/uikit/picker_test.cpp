// The file list picker through kit_probe's "picker": dirtab1 on a pattern in
// a temp folder, printing the result, the current directory and drive after.
// The list starts at column 5, row 2; its frame at column 2, row 1.
#include <gtest/gtest.h>

#include "tests/uikit/headless_run.h"

namespace {

namespace fs = std::filesystem;
using vxtest::RunResult;
using vxtest::TempDir;

const std::string kProbe = std::string(VX_BIN) + "/kit_probe";

std::string name_of(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "f%03d.set", i);
  return buf;
}

// `n` files in a folder of their own that has no sub-directories; only ".."
// is listed besides them, as entry 0.
RunResult run_files(int n, const std::string& keys, const std::string& options = "") {
  TempDir dir;
  for (int i = 0; i < n - 1; ++i) vxtest::write_file(dir / name_of(i), "x");
  return vxtest::run_headless(dir.path, kProbe, "picker '*.SET'", keys, options);
}

std::string line(const RunResult& r, const std::string& key) {
  const std::size_t at = r.out.find(key + "=");
  if (at == std::string::npos) return "<none>";
  const std::size_t from = at + key.size() + 1;
  return r.out.substr(from, r.out.find('\n', from) - from);
}

// Entry i of a list (0 = ".."), 13 cells wide.
std::string entry(int i) {
  std::string s = i == 0 ? "•.." : name_of(i - 1);
  while (vxtest::split_utf8(s).size() < 13) s += ' ';
  return s;
}

struct LayoutCase {
  int entries, columns, rows;
  bool scrolls;
};

TEST(Picker, LayoutTable) {
  const LayoutCase cases[] = {
      {22, 1, 22, false}, {23, 2, 12, false}, {88, 4, 22, false},
      {89, 5, 22, false}, {200, 5, 22, true},
  };
  for (const auto& c : cases) {
    const RunResult r = run_files(c.entries, "snap list Esc");
    const vxtest::Snap* s = r.find("list");
    ASSERT_NE(s, nullptr) << c.entries << r.err;
    const int right = 2 + 15 * c.columns + 3, bottom = 2 + c.rows;
    EXPECT_EQ(s->at(2, 1, 1), "┌") << c.entries;
    EXPECT_EQ(s->at(right, 1, 1), "┐") << c.entries;
    EXPECT_EQ(s->at(right, bottom, 1), "┘") << c.entries;
    EXPECT_EQ(s->at((15 * c.columns - 8) / 2 + 1, 1, 14), "Select a file:") << c.entries;
    EXPECT_EQ(s->at(4, bottom, 14), "─Drive────Esc─") << c.entries;
    // The last column starts with entry (columns - 1) * rows.
    const int last_col = 5 + 15 * (c.columns - 1);
    EXPECT_EQ(s->at(last_col, 2, 13), entry((c.columns - 1) * c.rows)) << c.entries;
    EXPECT_EQ(s->at(5, 1 + c.rows, 13), entry(c.rows - 1)) << c.entries;
    if (c.columns == 5) {
      EXPECT_EQ(s->at(11, 1, 1), "─") << c.entries;
      EXPECT_EQ(s->at(71, bottom, 1), c.scrolls ? "↓" : "─") << c.entries;
    }
    EXPECT_EQ(line(r, "result"), "") << c.entries;
  }
  // 23 entries: the second column holds 11.
  const RunResult r = run_files(23, "snap list Esc");
  EXPECT_EQ(r.find("list")->at(20, 12, 13), entry(22));
  EXPECT_EQ(r.find("list")->at(20, 13, 13), std::string(13, ' '));
}

TEST(Picker, ScrollsOneEntryAtATime) {
  std::string keys = "Right Right Right Right";
  for (int i = 0; i < 21; ++i) keys += " Down";
  keys += " snap last Down snap scrolled End snap end Esc";
  const RunResult r = run_files(200, keys);
  const vxtest::Snap* last = r.find("last");
  const vxtest::Snap* scrolled = r.find("scrolled");
  const vxtest::Snap* end = r.find("end");
  ASSERT_TRUE(last && scrolled && end) << r.err;
  EXPECT_EQ(last->at(5, 2, 13), entry(0));
  EXPECT_EQ(last->attr(65, 23), 0x03);  // the bar on entry 109
  EXPECT_EQ(scrolled->at(5, 2, 13), entry(1));
  EXPECT_EQ(scrolled->at(65, 23, 13), entry(110));
  EXPECT_EQ(scrolled->at(11, 1, 1), "↑");
  // End: the last entry at the bottom of the fifth column, nothing follows.
  EXPECT_EQ(end->at(65, 23, 13), entry(199));
  EXPECT_EQ(end->at(71, 24, 1), "─");
  EXPECT_EQ(end->at(11, 1, 1), "↑");
}

struct KeyCase {
  int entries;
  const char* keys;
  int chosen;  // list entry, 0 being ".."
};

// Entry i > 0 is the file name_of(i - 1).
const KeyCase kKeys[] = {
    {23, "Right Enter", 12},  // two columns of 12
    {23, "Right Right Left Down Enter", 1},
    {23, "End Right Enter", 22},
    {23, "Down Down Down Down Down Down Down Down Down Down Right Enter", 22},
    {23, "K M M Enter", 12},  // the letter twins of Left and Right
    {250, "PgDn Enter", 110},
    {250, "PgDn PgDn Enter", 249},  // no whole page left: the last entry
    {250, "PgDn Down PgUp Enter", 1},
    {250, "Q Down I Enter", 1},  // the letter twins of PgDn and PgUp
    {250, "Down Down PgUp Down Enter", 1},
    {200, "Right Right Right Right Right Enter", 88},  // no sixth column
};

TEST(Picker, NavigationKeys) {
  for (const auto& c : kKeys) {
    const RunResult r = run_files(c.entries, c.keys);
    EXPECT_NE(line(r, "result").find("/" + name_of(c.chosen - 1)), std::string::npos)
        << c.entries << ": " << c.keys << " gave " << line(r, "result");
  }
}

TEST(Picker, ScrollAreasStandForTheNextEntry) {
  // 200 entries: the bottom edge from column 64 stands for the entry after
  // the page, so each click scrolls by one; the top edge from column 4 for
  // the entry before the page.
  RunResult r = run_files(200, "click 69 23 snap down click 69 23 snap down2 Enter");
  ASSERT_NE(r.find("down2"), nullptr) << r.err;
  EXPECT_EQ(r.find("down")->at(5, 2, 13), entry(1));
  EXPECT_EQ(r.find("down2")->at(5, 2, 13), entry(2));
  EXPECT_EQ(line(r, "result").substr(line(r, "result").rfind('/') + 1), name_of(110));
  r = run_files(200, "End click 4 0 snap up Enter");
  ASSERT_NE(r.find("up"), nullptr) << r.err;
  EXPECT_EQ(r.find("up")->at(5, 2, 13), entry(89));
  EXPECT_EQ(line(r, "result").substr(line(r, "result").rfind('/') + 1), name_of(88));
}

struct Tree {
  TempDir dir;
  fs::path root;
  Tree() {
    root = fs::canonical(dir.path);
    fs::create_directories(root / "zeta");
    fs::create_directories(root / "alpha");
    fs::create_directories(root / "sub" / "deeper");
    vxtest::write_file(root / "b.set", "x");
    vxtest::write_file(root / "a.set", "x");
    vxtest::write_file(root / "B.SET", "x");
    vxtest::write_file(root / "c.dis", "x");
    vxtest::write_file(root / ".hidden.set", "x");
    vxtest::write_file(root / "sub" / "x.set", "x");
    vxtest::write_file(root / "averyverylongname.set", "x");
  }
  RunResult pick(const std::string& keys, const std::string& where = "",
                 const std::string& options = "") {
    return vxtest::run_headless(root / where, kProbe, "picker '*.SET'", keys, options);
  }
};

TEST(Picker, DirectoriesFirstThenFiles) {
  Tree t;
  const RunResult r = t.pick("snap list Esc");
  const vxtest::Snap* s = r.find("list");
  ASSERT_NE(s, nullptr) << r.err;
  const char* want[] = {"•..",   "•alpha", "•sub",          "•zeta",
                        "B.SET", "a.set",  "averyverylon»", "b.set"};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(s->at(5, 2 + i, 13).substr(0, std::string(want[i]).size()), want[i]) << i;
  EXPECT_EQ(s->at(2, 10, 1), "└");  // eight entries: no ".", no hidden file, no c.dis
  EXPECT_EQ(s->attr(5, 2), 0x0B);   // bar on a directory
  EXPECT_EQ(s->attr(5, 3), 0x3B);
  EXPECT_EQ(s->attr(5, 6), 0x30);
}

// Several masks: a file matching two of them is listed once, a file
// matching none not at all, whatever the case of its extension.
TEST(Picker, SeveralMasks) {
  TempDir dir;
  for (const char* f : {"aln.fasta", "b.FA", "c.phy", "d.txt", "e.set", "f.nex.bak"})
    vxtest::write_file(dir.path / f, "x");
  const RunResult r = vxtest::run_headless(
      dir.path, kProbe, "picker '*.SET;*.fasta;*.fa;;*.phy;*.p*'", "snap list End Enter");
  const vxtest::Snap* s = r.find("list");
  ASSERT_NE(s, nullptr) << r.err;
  const char* want[] = {"•..", "aln.fasta", "b.FA", "c.phy", "e.set"};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(s->at(5, 2 + i, 13).substr(0, std::string(want[i]).size()), want[i]) << i;
  EXPECT_EQ(s->at(2, 7, 1), "└");
  EXPECT_EQ(line(r, "result"), (fs::canonical(dir.path) / "e.set").string());
}

TEST(Picker, WalksAndReturnsThePath) {
  Tree t;
  // Into sub, then its file.
  RunResult r = t.pick("Down Down Enter snap sub End Enter");
  EXPECT_EQ(line(r, "result"), (t.root / "sub" / "x.set").string()) << r.err;
  EXPECT_EQ(line(r, "cwd"), t.root.string());
  ASSERT_NE(r.find("sub"), nullptr);
  EXPECT_EQ(r.find("sub")->at(5, 3, 6), "•deepe");
  // From sub up through "..", then a file there.
  r = t.pick("Enter End Enter", "sub");
  EXPECT_EQ(line(r, "result"), (t.root / "b.set").string());
  EXPECT_EQ(line(r, "cwd"), (t.root / "sub").string());
  // The long name comes back whole.
  r = t.pick("End Up Enter");
  EXPECT_EQ(line(r, "result"), (t.root / "averyverylongname.set").string());
  // Letter twins: P is Down, O is End, H is Up, G is Home.
  r = t.pick("O H H G P P P P Enter");
  EXPECT_EQ(line(r, "result"), (t.root / "B.SET").string());
}

TEST(Picker, EscLeavesTheDirectoryAsItWas) {
  Tree t;
  const RunResult r = t.pick("Down Down Enter Down Enter snap deeper Esc");
  ASSERT_NE(r.find("deeper"), nullptr) << r.err;
  EXPECT_EQ(line(r, "result"), "");
  EXPECT_EQ(line(r, "cwd"), t.root.string());
  // The picker's screen is gone.
  EXPECT_EQ(r.last().row(1), " probe" + std::string(74, ' '));
}

TEST(Picker, MouseChoiceAndEscLabel) {
  Tree t;
  // Two presses on a.set (row 7, 0-based row 6) choose it.
  RunResult r = t.pick("click 6 6 click 6 6");
  EXPECT_EQ(line(r, "result"), (t.root / "a.set").string()) << r.err;
  // Eight entries: the label is on row 10 (0-based 9). A press and release
  // arm "Esc", the next press cancels.
  r = t.pick("click 12 9 snap armed press L 12 9");
  EXPECT_EQ(line(r, "result"), "");
  ASSERT_NE(r.find("armed"), nullptr);
  // One click alone only arms it: the picker still waits when the script ends.
  r = t.pick("click 12 9");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(line(r, "result"), "<none>");
  // Once armed, the label stays armed for later pickers: one press cancels.
  r = vxtest::run_headless(t.root, kProbe, "picker '*.SET' 2", "click 12 9 Esc press L 12 9");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("result=\n"), 0u);
  EXPECT_NE(r.out.find("result=\n", 1), std::string::npos) << r.out;
  // A press on "Drive" opens the drive menu.
  r = t.pick("press L 4 9 snap drives Esc Esc");
  ASSERT_NE(r.find("drives"), nullptr);
  EXPECT_EQ(r.find("drives")->at(22, 6, 5), "│ C │");
}

TEST(Picker, DriveMenu) {
  Tree t;
  fs::create_directories(t.root / "ddisk");
  vxtest::write_file(t.root / "ddisk" / "d.set", "x");
  fs::create_directories(t.root / "edisk");
  const std::string drives = "--drive=A:" + (t.root / "nofloppy").string() +
                             " --drive=D:" + (t.root / "ddisk").string() +
                             " --drive=E:" + (t.root / "edisk").string();
  // Menu at column 22, row 5, opening on C: " A", " C", " D", " E".
  RunResult r = t.pick("d snap menu d d snap d-list Enter", "", drives);
  const vxtest::Snap* menu = r.find("menu");
  ASSERT_NE(menu, nullptr) << r.err;
  EXPECT_EQ(menu->at(22, 5, 5), "┌───┐");
  EXPECT_EQ(menu->at(22, 6, 5), "│ A │");
  EXPECT_EQ(menu->at(22, 7, 5), "│ C │");
  EXPECT_EQ(menu->attr(23, 7), 0x1F);
  EXPECT_EQ(line(r, "result"), (t.root / "ddisk" / "d.set").string());
  EXPECT_EQ(line(r, "cwd"), t.root.string());
  EXPECT_EQ(line(r, "drive"), "2");
  // At a drive's root there is no "..".
  EXPECT_EQ(r.find("d-list")->at(5, 2, 5), "d.set");

  // An empty diskette drive: the message, then the same list.
  r = t.pick("D a a snap notready x snap kept Esc", "", drives);
  ASSERT_NE(r.find("notready"), nullptr) << r.err;
  EXPECT_NE(r.find("notready")->row(12).find(" Selected drive is not ready.  OK?  "),
            std::string::npos);
  EXPECT_EQ(r.find("kept")->at(5, 3, 6), "•alpha");
  EXPECT_EQ(line(r, "result"), "");

  // The current drive changes nothing; an empty drive shows the empty frame.
  r = t.pick("d c snap same d e e snap empty Enter Esc", "", drives);
  EXPECT_EQ(r.find("same")->at(5, 3, 6), "•alpha");
  ASSERT_NE(r.find("empty"), nullptr) << r.err;
  EXPECT_EQ(r.find("empty")->at(3, 2, 14), "    Empty !!! ");
  EXPECT_EQ(line(r, "result"), "");
  EXPECT_EQ(line(r, "cwd"), t.root.string());
  EXPECT_EQ(line(r, "drive"), "2");
}

}  // namespace

namespace {

// Each of the picker's buffers refused in turn (N to the prompt): the answer
// is an empty path and the directory is as before, never a stale entry.
TEST(Picker, RefusedMemoryGivesNoChoice) {
  TempDir dir;
  const fs::path root = fs::canonical(dir.path);
  vxtest::write_file(root / "a.set", "x");
  fs::create_directories(root / "sub");
  // One listing takes eight buffers (the frame's box and shadow included).
  for (int skip = 0; skip < 8; ++skip) {
    const RunResult r = vxtest::run_headless(root, kProbe, "nomem picker " + std::to_string(skip),
                                             "n Down Down Enter");
    EXPECT_EQ(r.out, "path= cwd=" + root.string() + "\nresult=0\n") << skip << r.err;
  }
  // Past them the picker works as usual, and the 'n' is just an unused key.
  const RunResult r = vxtest::run_headless(root, kProbe, "nomem picker 8", "n Down Down Enter");
  EXPECT_EQ(r.out, "path=" + (root / "a.set").string() + " cwd=" + root.string() + "\nresult=0\n");
}

}  // namespace
