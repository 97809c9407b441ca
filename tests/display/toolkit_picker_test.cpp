/*
 * Runs the file picker in a separate probe program: a test builds a folder tree in a temporary
 * directory, hands RunProbe a key script and the picker's arguments, then compares screen
 * snapshots and the lines the probe wrote with fixed texts. A "snap NAME" in the script makes the
 * snapshot that Find(NAME) looks up later, so the two names must agree. Rows and columns count
 * from 0 on the 80 by 25 screen. Status 0 goes with a chosen file and status 1 with leaving by
 * Esc, so the chosen, path and wildcard lines are read after a check for status 0.
 */
#include <gtest/gtest.h>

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

// data/ holds three reports (one with a long name), a text file, two
// folders and a hidden one.
struct PickerTree {
  // Must stay declared before data: members are initialised in declaration order, and data is
  // built from tmp.path.
  TempDir tmp;
  fs::path data;
  PickerTree() : data(tmp.path / "data") {
    fs::create_directories(data / "SUB");
    fs::create_directories(data / "zdir");
    fs::create_directories(data / ".hidden");
    WriteFile(data / "b.tre", "line one\r\n\tTabbed\r\n");
    // Extensions in both cases let a *.TRE or *.tre wildcard show that matching ignores case.
    WriteFile(data / "A.TRE", "a\r\n");
    WriteFile(data / "LONGFILENAME12.tre", "long\r\n");
    WriteFile(data / "c.txt", "text\r\n");
    fs::create_directories(data / "averyverylongdirectory");
    WriteFile(data / "SUB" / "s1.tre", "s\r\n");
  }
  // Ends in a slash, so a file name or wildcard can be appended directly, as in Path() + "b.tre".
  std::string Path() const { return data.string() + "/"; }
};

// Pads a list entry to its slot of 15 columns, so five of them fill columns 3 to 77 of a row. The
// padding counts bytes, which equals columns for ASCII names.
std::string Entry(const std::string& text) {
  std::string e = text;
  e.resize(15, ' ');
  return e;
}

TEST(FilePicker, ListsSortedFilesThenDirectoriesUnderTheHeader) {
  PickerTree t;
  const ProbeRun run = RunProbe(t.tmp.path, "snap list Esc", {"picker", t.Path(), "*.TRE"});
  EXPECT_EQ(run.status, 1);  // Esc in the list ends the program
  const Snap* s = run.Find("list");
  ASSERT_NE(s, nullptr);
  // 19 + 9 blanks + 51 = 79 characters; column 79 stays empty.
  EXPECT_EQ(Columns(s->rows[0], 0, 80), "  GLIMDAR ver. 2.01" + std::string(9, ' ') +
                                            "VORNEX minimum-evolution trees with standard errors" +
                                            " ");
  EXPECT_EQ(Columns(s->rows[1], 2, 40), "╔ Command: Drive   WildCard   View file ");
  EXPECT_EQ(Columns(s->rows[2], 4, 6), "Path: ");
  // The 5 is the length of "*.TRE"; the path itself counts one column per byte.
  EXPECT_EQ(Columns(s->rows[2], 10, t.Path().size() + 5), t.Path() + "*.TRE");
  EXPECT_EQ(Columns(s->rows[3], 2, 3), "╟──");
  EXPECT_EQ(Columns(s->rows[3], 77, 2), "─╢");
  // Files come first in character-code order, so LONG... precedes b, and SUB precedes averyvery...
  // among the directories. Names are fitted into 12 characters: LONGFILENAME12.tre keeps seven
  // letters, "~" and its extension, while a long directory keeps eleven letters and "~" between
  // the angle brackets.
  EXPECT_EQ(Columns(s->rows[4], 3, 75), Entry(" A.TRE") + Entry(" LONGFIL~.tre") + Entry(" b.tre") +
                                            Entry("<..          >") + Entry("<SUB         >"));
  EXPECT_EQ(Columns(s->rows[5], 3, 30), Entry("<averyverylo~>") + Entry("<zdir        >"));
  EXPECT_EQ(Columns(s->rows[5], 33, 45), std::string(45, ' '));  // c.txt and .hidden left out
  EXPECT_EQ(Columns(s->rows[14], 58, 17), " Hit F1 for help ");
  EXPECT_EQ(Columns(s->rows[24], 0, 9), "foot line");
  // Leaving put the probe's own screen back.
  ASSERT_FALSE(run.snaps.empty());
  EXPECT_EQ(Columns(run.snaps.back().rows[12], 20, 12), "PROBE SCREEN");
}

TEST(FilePicker, WalksIntoAndOutOfDirectoriesAndReturnsTheFullPath) {
  PickerTree t;
  // Four Rights go from A.TRE past LONGFILENAME12.tre, b.tre and ".." to SUB. Inside SUB one Right
  // reaches "..". Back in the first folder the cursor starts at A.TRE again, so two Rights reach
  // b.tre.
  const ProbeRun run = RunProbe(
      t.tmp.path, "Right Right Right Right Enter snap sub Right Enter snap back Right Right Enter",
      {"picker", t.Path(), "*.TRE"});
  ASSERT_EQ(run.status, 0);
  const Snap* sub = run.Find("sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(Columns(sub->rows[2], 10, t.Path().size() + 9), t.Path() + "SUB/*.TRE");
  EXPECT_EQ(Columns(sub->rows[4], 3, 30), Entry(" s1.tre") + Entry("<..          >"));
  const Snap* back = run.Find("back");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Columns(back->rows[2], 10, t.Path().size() + 5), t.Path() + "*.TRE");
  EXPECT_EQ(run.Line("chosen"), "chosen " + t.Path() + "b.tre");
  // Coming back through ".." must shorten the path again, leaving neither "SUB/" nor ".." in it.
  EXPECT_EQ(run.Line("path"), "path " + t.Path());
}

TEST(FilePicker, ALongNameIsChosenWhole) {
  PickerTree t;
  // The lower-case wildcard still has to list A.TRE first; without it one Right would land on
  // b.tre.
  const ProbeRun run = RunProbe(t.tmp.path, "Right Enter", {"picker", t.Path(), "*.tre"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.Line("chosen"), "chosen " + t.Path() + "LONGFILENAME12.tre");
}

TEST(FilePicker, HelpWindowAndViewerReturnToTheList) {
  PickerTree t;
  // The x must leave the help window open. If it closed the window, the following Esc would leave
  // the picker and there would be no list snapshot.
  const ProbeRun run = RunProbe(
      t.tmp.path, "F1 snap help x Esc snap list Right Right V snap view Esc snap after Esc",
      {"picker", t.Path(), "*.TRE"});
  EXPECT_EQ(run.status, 1);
  const Snap* help = run.Find("help");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(Columns(help->rows[8], 23, 1), "╔");
  EXPECT_EQ(Columns(help->rows[9], 25, 23), " ←,→,↑,↓  : Move cursor");
  EXPECT_EQ(Columns(help->rows[10], 25, 23), "PgUp,PgDn : Jump cursor");
  EXPECT_EQ(Columns(help->rows[15], 25, 21), "    V     : View file");
  EXPECT_EQ(Columns(help->rows[16], 45, 9), " Hit Esc ");
  const Snap* list = run.Find("list");
  ASSERT_NE(list, nullptr);
  // Rows hold characters without attributes, so the cursor's move from A.TRE to b.tre between the
  // two snapshots does not count as a difference.
  EXPECT_EQ(list->rows, run.Find("after")->rows);  // help and viewer leave no trace
  const Snap* view = run.Find("view");
  ASSERT_NE(view, nullptr);
  const std::string name = " " + t.Path() + "b.tre ";
  EXPECT_EQ(Columns(view->rows[10], 4, name.size()), name);
  EXPECT_EQ(Columns(view->rows[11], 2, 8), "line one");
  // The tab at the start of the second line is shown as eight blanks.
  EXPECT_EQ(Columns(view->rows[12], 2, 14), "        Tabbed");
  EXPECT_EQ(Columns(view->rows[24], 58, 18), " Hit Esc to exit  ");
}

TEST(FilePicker, NotFoundWaitsForWildcardOrDrive) {
  // A drive's root has no ".." entry, so an unmatched wildcard lists nothing.
  TempDir tmp;
  fs::create_directories(tmp.path / "drv");
  WriteFile(tmp.path / "drv" / "x.dat", "x\r\n");
  const std::string root = (tmp.path / "drv").string() + "/";
  // The wildcard editor opens with *.TRE; three Bksp leave "*." and typing DAT makes *.DAT. Enter
  // accepts it, x.dat is listed, and the last Enter chooses it.
  const ProbeRun run = RunProbe(
      tmp.path, "snap nf Esc x snap nf2 w Bksp Bksp Bksp \"DAT\" snap edit Enter snap dat Enter",
      {"picker", root, "*.TRE"}, {"--drive=D:" + (tmp.path / "drv").string()});
  ASSERT_EQ(run.status, 0);
  const Snap* nf = run.Find("nf");
  ASSERT_NE(nf, nullptr);
  EXPECT_EQ(Columns(nf->rows[4], 4, 34), "******* File Not Found !!! *******");
  EXPECT_EQ(Columns(nf->rows[6], 8, 39), "Change Drive or set WildCard properly !");
  EXPECT_EQ(nf->rows, run.Find("nf2")->rows);  // Esc and other keys are ignored
  const Snap* edit = run.Find("edit");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(Columns(edit->rows[17], 9, 14), "╔════════════╗");
  EXPECT_EQ(Columns(edit->rows[18], 9, 14), "║*.DAT       ║");
  const Snap* dat = run.Find("dat");
  ASSERT_NE(dat, nullptr);
  EXPECT_EQ(Columns(dat->rows[4], 3, 15), Entry(" x.dat"));
  EXPECT_EQ(Columns(dat->rows[18], 9, 14), std::string(14, ' '));  // editor box cleared
  EXPECT_EQ(run.Line("chosen"), "chosen " + root + "x.dat");
  EXPECT_EQ(run.Line("wildcard"), "wildcard *.DAT");
}

TEST(FilePicker, EscInTheWildcardEditorKeepsTheOldWildcard) {
  PickerTree t;
  // The text in the editor is *.txt when Esc drops it. Had it been kept, the final Enter would
  // choose c.txt instead of A.TRE.
  const ProbeRun run = RunProbe(t.tmp.path, "W Bksp Bksp Bksp \"txt\" Esc snap list Enter",
                                {"picker", t.Path(), "*.TRE"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.Line("wildcard"), "wildcard *.TRE");
  EXPECT_EQ(run.Line("chosen"), "chosen " + t.Path() + "A.TRE");
}

TEST(FilePicker, DriveMenuChoosesAnotherDrivesDirectory) {
  PickerTree t;
  fs::create_directories(t.tmp.path / "floppy");
  WriteFile(t.tmp.path / "floppy" / "f.tre", "f\r\n");
  const std::string floppy = (t.tmp.path / "floppy").string();
  // The drive can be picked by its letter or by Enter on the entry the menu starts on. The second
  // script takes no "drives" snapshot, so the menu checks below are skipped for it.
  for (const char* keys : {"d snap drives a snap floppy Enter", "d Enter snap floppy Enter"}) {
    const ProbeRun run =
        RunProbe(t.tmp.path, keys, {"picker", t.Path(), "*.TRE"}, {"--drive=A:" + floppy});
    ASSERT_EQ(run.status, 0) << keys;
    if (const Snap* drives = run.Find("drives")) {
      EXPECT_EQ(Columns(drives->rows[17], 9, 1), "╔");
      EXPECT_EQ(Columns(drives->rows[18], 9, 7), "║A:  C:");
    }
    const Snap* s = run.Find("floppy");
    ASSERT_NE(s, nullptr) << keys;
    EXPECT_EQ(Columns(s->rows[2], 10, floppy.size() + 6), floppy + "/*.TRE") << keys;
    EXPECT_EQ(Columns(s->rows[4], 3, 15), Entry(" f.tre")) << keys;
    EXPECT_EQ(Columns(s->rows[18], 9, 71), std::string(71, ' ')) << keys;  // menu cleared
    EXPECT_EQ(run.Line("chosen"), "chosen " + floppy + "/f.tre") << keys;
  }
}

TEST(FilePicker, AFileThatCannotBeOpenedIsReportedAndTheListStays) {
  PickerTree t;
  // The link appears in the directory listing but its target does not exist, so opening it fails.
  fs::create_symlink(t.data / "missing-target", t.data / "ghost.tre");
  // ghost.tre sorts after b.tre and is the fourth entry: three Rights away, starting at column 3 +
  // 3 * 15 = 48. The x then dismisses the message.
  const ProbeRun run =
      RunProbe(t.tmp.path, "snap list Right Right Right Enter snap msg x snap back Esc",
               {"picker", t.Path(), "*.TRE"});
  EXPECT_EQ(run.status, 1);
  const Snap* list = run.Find("list");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(Columns(list->rows[4], 48, 15), Entry(" ghost.tre"))
      << "the platform lists a dangling link";
  const Snap* msg = run.Find("msg");
  ASSERT_NE(msg, nullptr);
  bool found = false;
  // Searches the whole screen, so the test does not depend on where the message is placed.
  for (const std::string& row : msg->rows)
    found = found || row.find("Cannot open file " + t.Path() + "ghost.tre") != std::string::npos;
  EXPECT_TRUE(found);
  EXPECT_EQ(list->rows, run.Find("back")->rows);
}

}  // namespace
