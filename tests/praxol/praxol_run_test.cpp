// Headless runs of praxol: the picker, the table, the phylogram, the files
// it writes and the ones it must not write.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "praxol_test_util.h"

namespace {

using namespace praxol_test;

const std::string kPraxol = std::string(VX_BIN) + "/praxol";
const fs::path kSet = fs::path(VX_FIXTURES) / "praxol" / "set";

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

std::string rtrim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The screen cells of a snapshot row (UTF-8, one character a cell).
std::vector<std::string> cells_of(const std::string& row) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < row.size();) {
    std::size_t n = 1;
    const unsigned char c = static_cast<unsigned char>(row[i]);
    if (c >= 0xF0)
      n = 4;
    else if (c >= 0xE0)
      n = 3;
    else if (c >= 0xC0)
      n = 2;
    out.push_back(row.substr(i, n));
    i += n;
  }
  return out;
}

// A text cut at the screen's edge runs into the last column; a line that
// fits leaves it blank.
void expect_fits(const Snap& snap, int row) {
  ASSERT_LT(static_cast<std::size_t>(row), snap.rows.size());
  const std::vector<std::string> cells = cells_of(snap.rows[row]);
  ASSERT_EQ(cells.size(), 80u) << snap.label << " row " << row;
  EXPECT_EQ(cells.back(), " ") << snap.label << " row " << row << ": " << snap.rows[row];
}

TEST(PraxolRun, EscInThePickerEndsWithStatusOne) {
  TempDir work;
  fs::create_directory(work / "data");
  fs::copy(kSet / "PRIM0000.tre", work / "data");
  const RunResult r = run_headless(work.path, work / "data", kPraxol, "snap picker Esc");
  EXPECT_EQ(r.status, 1);
  const Snap* picker = r.find("picker");
  ASSERT_NE(picker, nullptr);
  EXPECT_NE(picker->rows[2].find("PRIM0000.tre"), std::string::npos) << picker->rows[2];
  // The picker's own keys, not the table's.
  EXPECT_EQ(rtrim(picker->rows[24]),
            " ↑↓←→ PgUp PgDn Home End move  Enter choose (a folder: open)  D drive  Esc quit");
  EXPECT_EQ(names_in(work / "data"), std::set<std::string>{"PRIM0000.tre"});
}

// A Newick file already beside the report is replaced only after a yes.
TEST(PraxolRun, NewickTwinReplacedOnlyWhenAsked) {
  TempDir work;
  const fs::path data = work / "data";
  fs::create_directory(data);
  fs::copy(kSet / "PRIM0000.tre", data);
  praxol_test::write_file(data / "PRIM0000.nwk", "(mine);\n");
  // Picker: "..", then PRIM0000.tre; the table has the one report.
  const RunResult r = run_headless(work.path, data, kPraxol,
                                   "Down Enter Enter N snap asked n snap kept N y snap replaced "
                                   "Esc Esc");
  ASSERT_EQ(r.status, 0);
  const Snap* asked = r.find("asked");
  ASSERT_NE(asked, nullptr);
  bool shown = false;
  for (const std::string& row : asked->rows)
    shown |= row.find("PRIM0000.nwk is there already. Replace it?") != std::string::npos;
  EXPECT_TRUE(shown);
  const Snap* kept = r.find("kept");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(rtrim(kept->rows[22]), " Kept " + (data / "PRIM0000.nwk").string());
  const Snap* replaced = r.find("replaced");
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(rtrim(replaced->rows[22]), " Newick written to " + (data / "PRIM0000.nwk").string());
  EXPECT_EQ(read_file(data / "PRIM0000.nwk").rfind("(Gorilla:0.24[", 0), 0u);
}

// A PRAXOL.OUT that cannot take the picture (a full disk) is told with the
// file and the reason; the tree stays shown and the program ends as usual.
TEST(PraxolRun, PictureThatCannotBeWrittenIsTold) {
  TempDir work;
  const fs::path data = work / "data";
  fs::copy(kSet, data);
  fs::create_symlink("/dev/full", data / "PRAXOL.OUT");
  const RunResult r = run_headless(work.path, data, kPraxol,
                                   "Down Down Down Enter Home Enter W snap failed Esc Esc");
  EXPECT_EQ(r.status, 0);
  const Snap* failed = r.find("failed");
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(rtrim(failed->rows[22]), " Cannot write PRAXOL.OUT: No space left on device");
  EXPECT_EQ(rtrim(failed->rows[0]), "  PRIM0000.tre  NJ  4 OTUs  S = 1.300000");
}

TEST(PraxolRun, TableTreeAndFiles) {
  TempDir work;
  const fs::path data = work / "data";
  fs::copy(kSet, data);
  const std::set<std::string> before = names_in(data);
  // Picker: "..", AB0000.tre, PRIM000.tre, then PRIM0000.tre.
  const RunResult r = run_headless(work.path, data, kPraxol,
                                   "Down Down Down Enter snap table\n"
                                   "Down Down Down Down Enter snap bad\n"
                                   "Home Enter snap tree\n"
                                   "N snap newick W snap picture\n"
                                   "Esc S snap sorted\n"
                                   "Esc");
  ASSERT_EQ(r.status, 0);

  const Snap* table = r.find("table");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(rtrim(table->rows[0]), "  PRAXOL  " + data.string() + "/PRIM????.tre");
  EXPECT_EQ(rtrim(table->rows[2]), " 0000 NJ              4 K2P     1.300000");
  EXPECT_EQ(rtrim(table->rows[3]), "►0001 temporary ME    4 K2P     1.250000");
  EXPECT_EQ(rtrim(table->rows[6]), " 0004 Wrong ID number for OTU was found");
  EXPECT_EQ(rtrim(table->rows[9]), "►0007 NJ              4 matrix  1.300000");
  EXPECT_EQ(rtrim(table->rows[10]), "");
  EXPECT_EQ(rtrim(table->rows[23]),
            " 8 report(s), sorted by serial  ► smallest S of each distance correction");
  EXPECT_NE(table->rows[24].find("Enter open"), std::string::npos);
  EXPECT_NE(table->rows[24].find("Esc quit"), std::string::npos);

  const Snap* bad = r.find("bad");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(rtrim(bad->rows[23]),
            " PRIM0004.tre cannot be opened: Wrong ID number for OTU was found");
  EXPECT_EQ(rtrim(bad->rows[1]), rtrim(table->rows[1]));  // still the table

  const Snap* tree = r.find("tree");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(rtrim(tree->rows[0]), "  PRIM0000.tre  NJ  4 OTUs  S = 1.300000");
  EXPECT_EQ(rtrim(tree->rows[1]),
            "                             ┌─────────────────═════ Human  99.96");
  EXPECT_EQ(rtrim(tree->rows[4]), "─┤");
  EXPECT_NE(tree->rows[23].find("R re-root"), std::string::npos);
  EXPECT_NE(tree->rows[24].find("W write to PRAXOL.OUT"), std::string::npos);

  const Snap* newick = r.find("newick");
  ASSERT_NE(newick, nullptr);
  EXPECT_EQ(rtrim(newick->rows[22]), " Newick written to " + (data / "PRIM0000.nwk").string());
  const Snap* picture = r.find("picture");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(rtrim(picture->rows[22]), " Phylogram appended to PRAXOL.OUT");

  const Snap* sorted = r.find("sorted");
  ASSERT_NE(sorted, nullptr);
  EXPECT_EQ(rtrim(sorted->rows[2]), "►0001 temporary ME    4 K2P     1.250000");
  EXPECT_EQ(rtrim(sorted->rows[3]).substr(0, 6), " 0003 ");

  // Only the two files asked for are new; the bad report wrote nothing.
  std::set<std::string> after = names_in(data);
  std::set<std::string> want = before;
  want.insert("PRIM0000.nwk");
  want.insert("PRAXOL.OUT");
  EXPECT_EQ(after, want);
  const std::string nwk = read_file(data / "PRIM0000.nwk");
  // The report's unrooted tree, whatever root the drawing has.
  EXPECT_EQ(nwk,
            "(Gorilla:0.24[&se=0.03,conf=99.96],Orangutan:0.4[&se=0.04,conf=99.96],"
            "(Human:0.2[&se=0.02,conf=99.96],Chimp:0.1[&se=0.06,conf=90.30])92.82:0.36"
            "[&se=0.2,conf=92.82]);\n");
  const std::string out = read_file(data / "PRAXOL.OUT");
  EXPECT_EQ(out.rfind("PRAXOL  " + (data / "PRIM0000.tre").string() + "  NJ  S = 1.300000\n\n", 0),
            0u);
  EXPECT_NE(out.find("\n Root: midpoint of the longest path, Orangutan to Human (0.960000)\n"),
            std::string::npos);
  EXPECT_NE(out.find("\n                             ┌─────────────────═════ Human  99.96\n"),
            std::string::npos);
  EXPECT_EQ(out.find('\r'), std::string::npos);
  // The end: a cleared screen.
  ASSERT_FALSE(r.snaps.empty());
  EXPECT_EQ(r.snaps.back().label, "exit 0");
  for (const std::string& row : r.snaps.back().rows) EXPECT_EQ(rtrim(row), "");
}

// Thirty reports of one S (all marked): the table scrolls with the keys and
// the mouse; a press
// on a row puts the bar there, a second press opens it.
TEST(PraxolRun, TableScrollsWithKeysAndMouse) {
  TempDir work;
  const fs::path data = work / "data";
  fs::create_directory(data);
  const std::string report = read_file(kSet / "PRIM0000.tre");
  for (int i = 0; i < 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "LONG%04d.tre", i);
    write_file(data / name, report);
  }
  const RunResult r = run_headless(work.path, data, kPraxol,
                                   "Down Enter snap first\n"
                                   "PgDn snap pgdn\n"
                                   "End snap end\n"
                                   "Home click 10 5 snap clicked\n"
                                   "click 10 5 snap opened\n"
                                   "Esc Esc");
  ASSERT_EQ(r.status, 0);
  const Snap* first = r.find("first");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->rows[2].substr(0, 8), "►0000 ");
  EXPECT_EQ(first->rows[22].substr(0, 8), "►0020 ");
  EXPECT_NE(first->rows[23].find("↓"), std::string::npos);
  const Snap* pgdn = r.find("pgdn");
  ASSERT_NE(pgdn, nullptr);
  EXPECT_EQ(pgdn->rows[22].substr(0, 8), "►0021 ");
  EXPECT_EQ(pgdn->rows[1].substr(0, 3), "↑");
  const Snap* end = r.find("end");
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->rows[22].substr(0, 8), "►0029 ");
  EXPECT_EQ(end->rows[23].find("↓"), std::string::npos);
  // Column 10, row 5 (0-based) is the table's third row: report 0003.
  const Snap* opened = r.find("opened");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(rtrim(opened->rows[0]), "  LONG0003.tre  NJ  4 OTUs  S = 1.300000");
}

// The phylogram's keys: a higher confidence level, re-rooting on the
// branch after the root's (Chimp's, below it), back to the midpoint.
TEST(PraxolRun, PhylogramKeys) {
  TempDir work;
  const fs::path data = work / "data";
  fs::create_directory(data);
  fs::copy(kSet / "PRIM0000.tre", data);
  const RunResult r = run_headless(work.path, data, kPraxol,
                                   "Down Enter Enter C snap c99\n"
                                   "R snap choose Down snap chimp Enter snap rerooted\n"
                                   "M snap midpoint Esc Esc");
  ASSERT_EQ(r.status, 0);
  const Snap *c99 = r.find("c99"), *choose = r.find("choose"), *chimp = r.find("chimp"),
             *rerooted = r.find("rerooted"), *midpoint = r.find("midpoint");
  ASSERT_TRUE(c99 && choose && chimp && rerooted && midpoint);
  EXPECT_NE(c99->rows[22].find("weak below 99%"), std::string::npos) << c99->rows[22];
  // Human's branch (99.96) stays plain, the 99 % legend shows.
  EXPECT_EQ(rtrim(c99->rows[13]),
            " ══ standard error   ·· == confidence below 99%   numbers: confidence level %");
  EXPECT_EQ(rtrim(choose->rows[22]), " Branch 5: 0.360000 ± 0.200000  92.82%");
  EXPECT_EQ(rtrim(chimp->rows[22]), " Branch 2 (Chimp): 0.100000 ± 0.060000  90.30%");
  EXPECT_NE(chimp->rows[23].find("Enter or a second click: root on it"), std::string::npos);
  EXPECT_EQ(rtrim(rerooted->rows[11]), " Root: middle of branch 2 (Chimp) (chosen)");
  EXPECT_EQ(rtrim(rerooted->rows[7]), " └··· Chimp");
  EXPECT_EQ(rtrim(midpoint->rows[11]),
            " Root: midpoint of the longest path, Orangutan to Human (0.960000)");

  // The same with the mouse (Chimp's line is on screen row 3, columns
  // 30-45): the same screens.
  const RunResult m = run_headless(work.path, data, kPraxol,
                                   "Down Enter Enter C R click 35 3 snap marked\n"
                                   "click 35 3 snap rooted Esc Esc");
  ASSERT_EQ(m.status, 0);
  const Snap *marked = m.find("marked"), *rooted = m.find("rooted");
  ASSERT_TRUE(marked && rooted);
  EXPECT_EQ(marked->rows[22], chimp->rows[22]);
  EXPECT_EQ(rooted->rows, rerooted->rows);
}

// A page taller than the screen scrolls: PgDn shows the rows from 22 on.
TEST(PraxolRun, PhylogramScrolls) {
  TempDir work;
  const fs::path data = work / "data";
  fs::create_directory(data);
  const int n = 30;
  std::string text = std::to_string(n) + " OTUs \r\n";
  for (int i = 1; i <= n; ++i) text += std::to_string(i) + " Taxon" + std::to_string(i) + "\r\n";
  auto line = [](int a, int b) {
    return std::to_string(a) + " and " + std::to_string(b) +
           "  0.100000 \xF1 0.010000    99.96%\r\n";
  };
  for (int i = 1; i <= n; ++i) text += line(i, i <= 2 ? n + 1 : i < n ? n + i - 1 : 2 * n - 2);
  for (int k = 1; k <= n - 3; ++k) text += line(n + k, n + k + 1);
  write_file(data / "LAD0000.tre", text);
  const RunResult r = run_headless(work.path, data, kPraxol,
                                   "Down Enter Enter snap top\nPgDn snap pgdn\nDown snap down\n"
                                   "Home snap home\nEsc Esc");
  ASSERT_EQ(r.status, 0);
  const Snap *top = r.find("top"), *pgdn = r.find("pgdn"), *down = r.find("down"),
             *home = r.find("home");
  ASSERT_TRUE(top && pgdn && down && home);
  EXPECT_NE(top->rows[22].find("row 1"), std::string::npos) << top->rows[22];
  EXPECT_NE(pgdn->rows[22].find("row 22"), std::string::npos) << pgdn->rows[22];
  EXPECT_NE(down->rows[22].find("row 23"), std::string::npos) << down->rows[22];
  // One row further, the screen moved up by one.
  EXPECT_EQ(down->rows[1], pgdn->rows[2]);
  EXPECT_EQ(home->rows, top->rows);
}

// A report without standard errors says so on the status line, where the
// notes under a tall tree are off the screen.
TEST(PraxolRun, ReportWithoutStandardErrorsSaysSo) {
  TempDir work;
  const fs::path data = work / "data";
  fs::create_directory(data);
  const int n = 15;
  std::string text = std::to_string(n) + " OTUs \r\n";
  for (int i = 1; i <= n; ++i) text += std::to_string(i) + " Taxon" + std::to_string(i) + "\r\n";
  auto line = [](int a, int b) {
    return std::to_string(a) + " and " + std::to_string(b) +
           "  0.100000 \xF1 0.000000  0% (not tested)\r\n";
  };
  for (int i = 1; i <= n; ++i) text += line(i, i <= 2 ? n + 1 : i < n ? n + i - 1 : 2 * n - 2);
  for (int k = 1; k <= n - 3; ++k) text += line(n + k, n + k + 1);
  text += "Sum of branch lengths: 2.700000\r\n This is the neighbor-joining tree \r\n";
  write_file(data / "NOSE0000.tre", text);
  const RunResult r =
      run_headless(work.path, data, kPraxol, "Down Enter Enter snap top\nEnd snap end\nEsc Esc");
  ASSERT_EQ(r.status, 0);
  const Snap *top = r.find("top"), *end = r.find("end");
  ASSERT_TRUE(top && end);
  EXPECT_EQ(rtrim(top->rows[22]),
            " Root: midpoint  no standard errors (not tested)  column 1, row 1  page 80 x 35");
  // No row of the first screen holds the page's note...
  for (int y = 1; y < 22; ++y) {
    EXPECT_EQ(top->rows[y].find("No standard errors"), std::string::npos) << y;
    EXPECT_EQ(top->rows[y].find("═"), std::string::npos) << y;
  }
  // ...which is at the page's end.
  EXPECT_EQ(rtrim(end->rows[21]), " No standard errors in this report (not tested): no whiskers.");
}

// Names of 32 characters and a long file name: the title, status, hint
// and note lines fit the screen, long names shortened with a mark and
// long notes on two lines.
TEST(PraxolRun, LongNamesFitTheScreen) {
  TempDir work;
  const fs::path data = work / "data";
  fs::create_directory(data);
  const std::string stem = "Sarvena_ocellata_and_Corvalis_minor_cytochrome_b_";
  const std::string names[] = {"Sarvena_ocellata_from_the_north_",
                               "Corvalis_minor_from_the_eastern_", "Gorilla",
                               "Sarvena_ocellata_from_the_south_"};
  std::string text = read_file(kSet / "PRIM0000.tre");
  for (const char* old : {"Human", "Chimp", "Orangutan"}) {
    const std::string& name = names[old[0] == 'H' ? 0 : old[0] == 'C' ? 1 : 3];
    text.replace(text.find(old), std::string(old).size(), name);
  }
  write_file(data / (stem + "0000.tre"), text);
  fs::copy(kSet / "PRIM0004.tre", data / (stem + "0001.tre"));
  const RunResult r = run_headless(work.path, data, kPraxol,
                                   "snap picker Down Enter snap table\n"
                                   "Down Enter snap bad\n"
                                   "Up Enter snap tree\n"
                                   "R Down snap choose\n"
                                   "Esc Esc Esc");
  ASSERT_EQ(r.status, 0);
  const Snap *picker = r.find("picker"), *table = r.find("table"), *bad = r.find("bad"),
             *tree = r.find("tree"), *choose = r.find("choose");
  ASSERT_TRUE(picker && table && bad && tree && choose);
  expect_fits(*picker, 24);
  for (const Snap* s : {table, bad}) {
    expect_fits(*s, 0);
    expect_fits(*s, 23);
    expect_fits(*s, 24);
  }
  for (const Snap* s : {tree, choose})
    for (int y : {0, 22, 23, 24}) expect_fits(*s, y);

  const std::string file1 = stem + "0001.tre";
  EXPECT_EQ(rtrim(bad->rows[23]), " «" + file1.substr(file1.size() - 25) +
                                      " cannot be opened: Wrong ID number for OTU was found");
  const std::string file0 = stem + "0000.tre";
  EXPECT_EQ(rtrim(tree->rows[0]),
            "  «" + file0.substr(file0.size() - 50) + "  NJ  4 OTUs  S = 1.300000");
  // 36 + 32 + 3 characters, then the second name and the length.
  EXPECT_EQ(rtrim(tree->rows[11]), " Root: midpoint of the longest path, " + names[3] + " to");
  EXPECT_EQ(rtrim(tree->rows[12]), "   " + names[0] + " (0.960000)");
  EXPECT_EQ(rtrim(tree->rows[13]), " Root branch, branch 5: 0.360000 ± 0.200000, confidence 92.82");

  EXPECT_EQ(rtrim(choose->rows[22]), " Branch 2 (" + names[1] + "): 0.100000 ± 0.060000  90.30%");
  EXPECT_EQ(rtrim(choose->rows[23]),
            " ↑↓ or a click: choose a branch   Enter or a second click: root on it");
  EXPECT_EQ(rtrim(choose->rows[24]), " PgUp PgDn Home End: jump among the branches   Esc cancel");
}

}  // namespace

// A report whose Newick twin carries bootstrap support: the table says so,
// B switches the phylogram's labels between confidence and support, a
// branch weak by support is dashed, N writes the twin again with the
// support; a report without support has no B.
TEST(PraxolRun, BootstrapSupportFromTheTwin) {
  TempDir work;
  const fs::path data = work / "data";
  const fs::path fixtures = fs::path(VX_FIXTURES) / "praxol" / "support";
  fs::copy(fixtures, data);
  const std::string twin = read_file(data / "FIVE0000.nwk");
  const RunResult r = run_headless(work.path, data, kPraxol,
                                   "Down Enter snap table Enter snap conf B snap boot\n"
                                   "R snap choose Esc N y snap written B snap back Esc\n"
                                   "Down Enter B snap none Esc Esc");
  ASSERT_EQ(r.status, 0);
  const Snap *table = r.find("table"), *conf = r.find("conf"), *boot = r.find("boot"),
             *choose = r.find("choose"), *written = r.find("written"), *back = r.find("back"),
             *none = r.find("none");
  ASSERT_TRUE(table && conf && boot && choose && written && back && none);
  EXPECT_NE(table->rows[1].find("D ± sD / support  Conf."), std::string::npos) << table->rows[1];
  EXPECT_EQ(rtrim(table->rows[2]), "►0000 temporary ME    5 K2P     0.910000   support min 45%");
  EXPECT_EQ(rtrim(table->rows[3]), "►0001 NJ              5 K2P     0.910000");

  // Node 7's row: its level, then its support; the line dashed either way.
  int node7 = -1;
  for (int y = 1; y <= 21; ++y)
    if (rtrim(conf->rows[y]).size() > 6 &&
        rtrim(conf->rows[y]).substr(rtrim(conf->rows[y]).size() - 6) == " 99.96" &&
        conf->rows[y].find("---") != std::string::npos)
      node7 = y;
  ASSERT_GT(node7, 0);
  const std::string line = rtrim(conf->rows[node7]);
  EXPECT_EQ(rtrim(boot->rows[node7]), line.substr(0, line.size() - 6) + " 45");
  // The tips' levels give way to the support too.
  bool tip_levels = false;
  for (int y = 1; y <= 21; ++y) tip_levels |= boot->rows[y].find("38.30") != std::string::npos;
  EXPECT_FALSE(tip_levels);
  EXPECT_NE(conf->rows[22].find("labels: confidence"), std::string::npos) << conf->rows[22];
  EXPECT_NE(boot->rows[22].find("labels: support"), std::string::npos) << boot->rows[22];
  EXPECT_EQ(rtrim(conf->rows[23]),
            " ↑↓←→ PgUp PgDn Home End scroll  C level  B support  R re-root  M midpoint");
  EXPECT_EQ(rtrim(boot->rows[23]),
            " ↑↓←→ PgUp PgDn Home End scroll  C level  B confidence  R re-root  M midpoint");
  EXPECT_EQ(rtrim(choose->rows[22]), " Branch 6: 0.150000 ± 0.100000  86.64%  support 91%");
  EXPECT_EQ(rtrim(written->rows[22]), " Newick written to " + (data / "FIVE0000.nwk").string());
  EXPECT_EQ(read_file(data / "FIVE0000.nwk"), twin);
  EXPECT_EQ(back->rows[node7], conf->rows[node7]);

  EXPECT_EQ(rtrim(none->rows[22]),
            " No bootstrap support: no Newick twin of this tree with boot= values");
  EXPECT_EQ(rtrim(none->rows[23]),
            " ↑↓←→ PgUp PgDn Home End scroll  C confidence level  R re-root  M midpoint");
}
