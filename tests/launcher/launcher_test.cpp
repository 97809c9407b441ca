// The launcher run headless. Menu geometry: box columns 10-72, rows 6-14,
// title on row 8 from column 29, items on rows 10-13, "Esc" in columns 69-71
// of row 14, shadow to column 74 and row 15.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/uikit/headless_run.h"

namespace {

namespace fs = std::filesystem;
using vxtest::RunResult;
using vxtest::Snap;
using vxtest::TempDir;

const std::string kVornex = std::string(VX_BIN) + "/vornex";

RunResult launch(const std::string& keys, const std::string& options = "") {
  TempDir dir;
  return vxtest::run_headless(dir.path, kVornex, "", keys, options);
}

TEST(Launcher, MenuGeometry) {
  const RunResult r = launch("snap menu Esc");
  const Snap* s = r.find("menu");
  ASSERT_NE(s, nullptr) << r.err;
  EXPECT_EQ(s->at(10, 6, 1), "┌");
  EXPECT_EQ(s->at(72, 6, 1), "┐");
  EXPECT_EQ(s->at(10, 14, 1), "└");
  EXPECT_EQ(s->at(72, 14, 1), "┘");
  EXPECT_EQ(s->at(11, 7, 61), std::string(61, ' '));
  EXPECT_EQ(s->at(29, 8, 20), "  Your choices are: ") << s->row(8);
  EXPECT_EQ(s->at(10, 8, 19), "│" + std::string(18, ' '));
  EXPECT_EQ(s->attr(31, 8), 0x3F);
  EXPECT_EQ(s->at(11, 10, 30), " Study minimum evolution tree ");
  EXPECT_EQ(s->at(11, 11, 29), " Display already saved trees ");
  EXPECT_EQ(s->at(11, 12, 60), " View saved trees showing standard errors of branch lengths ");
  EXPECT_EQ(s->at(11, 13, 6), " Quit ");
  EXPECT_EQ(s->at(66, 14, 7), "───Esc┘");
  // The bar on item 1 with its hot letter; the other hot letters highlighted.
  EXPECT_EQ(s->attr(11, 10), 0x1F);
  EXPECT_EQ(s->attr(12, 10), 0x1E);
  EXPECT_EQ(s->attr(71, 10), 0x1F);
  EXPECT_EQ(s->attr(12, 11), 0x3F);
  EXPECT_EQ(s->attr(13, 11), 0x30);
  // Shadow: one row below, two columns on the right.
  EXPECT_EQ(s->attr(73, 7), 0x08);
  EXPECT_EQ(s->attr(74, 15), 0x08);
  EXPECT_EQ(s->attr(11, 15), 0x08);
  EXPECT_NE(s->attr(75, 10), 0x08);
  EXPECT_NE(s->attr(10, 15), 0x08);
  EXPECT_NE(s->attr(73, 6), 0x08);
  EXPECT_NE(s->attr(74, 16), 0x08);
}

TEST(Launcher, NoEscLabelWithoutMouse) {
  const RunResult r = launch("snap menu Esc", "--no-mouse");
  const Snap* s = r.find("menu");
  ASSERT_NE(s, nullptr) << r.err;
  EXPECT_EQ(s->at(66, 14, 7), "──────┘");
}

TEST(Launcher, FrameBannersAndPattern) {
  const RunResult r = launch("snap menu Esc");
  const Snap* s = r.find("menu");
  ASSERT_NE(s, nullptr) << r.err;
  EXPECT_EQ(s->row(1),
            "  VORNEX   minimum-evolution trees with standard errors     (c) 2026 VORNEX team");
  EXPECT_EQ(s->attr(3, 1), 0x1F);  // marked letters of the banner
  EXPECT_EQ(s->attr(8, 1), 0x1F);
  EXPECT_EQ(s->attr(9, 1), 0x10);
  EXPECT_EQ(s->row(25), std::string(80, ' '));
  EXPECT_EQ(s->attr(40, 25), 0x10);
  // Cell i holds pattern byte i mod 7: row 2 starts with cell 80, byte 3.
  EXPECT_EQ(s->at(1, 2, 9), "┴───┬──┴─");
  EXPECT_EQ(s->attr(1, 2), 0x19);
}

TEST(Launcher, EscAndQuitEndOnAClearedScreen) {
  for (const char* keys : {"Esc", "q q", "Q Enter", "End Enter", "press R 69 13"}) {
    const RunResult r = launch(keys);
    EXPECT_EQ(r.status, 0) << keys << "\n" << r.err;
    ASSERT_FALSE(r.snaps.empty()) << keys;
    EXPECT_TRUE(r.last().blank()) << keys;
    EXPECT_EQ(r.last().attr(1, 1), 0x07) << keys;
    EXPECT_EQ(r.last().attr(80, 25), 0x07) << keys;
  }
  // A single 'q' only moves the bar to Quit.
  const RunResult r = launch("q snap quit");
  EXPECT_EQ(r.status, 3);
  ASSERT_NE(r.find("quit"), nullptr);
  EXPECT_EQ(r.find("quit")->attr(11, 13), 0x1F);
  EXPECT_EQ(r.find("quit")->attr(11, 10), 0x30);
}

// A copy of vornex in prog/ with stub programs beside it, run from data/.
struct Installed {
  TempDir dir;
  fs::path prog, data;
  Installed() {
    prog = dir / "prog";
    data = dir / "data";
    fs::create_directories(prog);
    fs::create_directories(data);
    fs::copy_file(kVornex, prog / "vornex");
    for (const char* name : {"fenlak", "glimdar"}) {
      vxtest::write_file(prog / name, std::string("#!/bin/sh\necho ran >> ran-") + name + "\n");
      fs::permissions(prog / name, fs::perms::owner_all, fs::perm_options::add);
    }
  }
  RunResult run(const std::string& keys) {
    return vxtest::run_headless(data, (prog / "vornex").string(), "", keys);
  }
  void put_program(const std::string& name, const std::string& text, bool runnable) {
    vxtest::write_file(prog / name, text);
    fs::permissions(prog / name, runnable ? fs::perms::owner_all : fs::perms::owner_read);
  }
};

bool shows(const Snap& s, const std::string& text) {
  for (int y = 1; y <= 25; ++y)
    if (s.row(y).find(text) != std::string::npos) return true;
  return false;
}

// The started program leaves its own screen: the launcher paints its whole
// frame again, banners and pattern, under the menu.
TEST(Launcher, StartedProgramReturnsToItsItemOnTheWholeFrame) {
  Installed in;
  const RunResult r = in.run("Enter snap after-fenlak End Up Enter snap after-glimdar Esc");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(vxtest::read_file(in.data / "ran-fenlak"), "ran\n");
  EXPECT_EQ(vxtest::read_file(in.data / "ran-glimdar"), "ran\n");
  const Snap* f = r.find("after-fenlak");
  const Snap* g = r.find("after-glimdar");
  ASSERT_TRUE(f && g) << r.err;
  for (const Snap* s : {f, g}) {
    EXPECT_EQ(s->row(1),
              "  VORNEX   minimum-evolution trees with standard errors     (c) 2026 VORNEX team");
    EXPECT_EQ(s->attr(40, 25), 0x10);
    EXPECT_EQ(s->at(1, 2, 9), "┴───┬──┴─");
    EXPECT_EQ(s->attr(1, 2), 0x19);
    EXPECT_EQ(s->at(10, 6, 1), "┌");
    EXPECT_EQ(s->at(11, 10, 30), " Study minimum evolution tree ");
  }
  EXPECT_EQ(f->attr(11, 10), 0x1F);
  EXPECT_EQ(g->attr(11, 12), 0x1F);
  EXPECT_EQ(g->attr(11, 10), 0x30);
}

// The platform writes its not-found message and, headless, does not wait on
// it; the launcher then paints its frame again, so what is left to see is the
// menu back on the item that was tried.
TEST(Launcher, MissingProgramReturnsToTheMenu) {
  Installed in;
  const RunResult r = in.run("Down Enter snap back Esc");
  EXPECT_EQ(r.status, 0) << r.err;
  const Snap* s = r.find("back");
  ASSERT_NE(s, nullptr) << r.err;
  EXPECT_EQ(s->attr(11, 11), 0x1F);
  EXPECT_EQ(s->attr(11, 10), 0x30);
  EXPECT_EQ(s->row(1).substr(0, 10), "  VORNEX  ");
  EXPECT_FALSE(std::filesystem::exists(in.data / "ran-fenlak"));
}

TEST(Launcher, MissingProgramMessageIsShownBeforeTheMenuReturns) {
  Installed in;
  const RunResult r = in.run("Down Enter !snap missing snap back Esc");
  EXPECT_EQ(r.status, 0) << r.err;
  const Snap* missing = r.find("missing");
  ASSERT_NE(missing, nullptr) << r.err;
  bool shown = false;
  for (int y = 1; y <= 25; ++y)
    shown |= missing->row(y).find("Bad command or file name") != std::string::npos;
  EXPECT_TRUE(shown);
  ASSERT_NE(r.find("back"), nullptr);
}

// A program that is there but cannot be run gets the reason, as a missing
// one gets its message, and the menu comes back.
TEST(Launcher, ProgramThatCannotBeRunIsToldWithTheReason) {
  struct Case {
    const char* what;
    std::string text;
    bool runnable;
    const char* reason;
  };
  const Case cases[] = {
      {"no run bit", "#!/bin/sh\necho ran >> ran-praxol\n", false, "Permission denied"},
      {"script without #!", "echo ran >> ran-praxol\n", true, "Exec format error"},
      {"corrupt executable",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0garbage",
                   16),
       true, "Exec format error"},
  };
  for (const Case& c : cases) {
    Installed in;
    in.put_program("praxol", c.text, c.runnable);
    const RunResult r = in.run("Down Enter !snap told snap back Esc");
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
    const Snap* told = r.find("told");
    ASSERT_NE(told, nullptr) << c.what << r.err;
    const std::string want = "Cannot run " + (in.prog / "praxol").string() + ": " + c.reason;
    EXPECT_TRUE(shows(*told, want)) << c.what << ": no [" << want << "] in\n"
                                    << [&] {
                                         std::string all;
                                         for (int y = 1; y <= 25; ++y) all += told->row(y) + "\n";
                                         return all;
                                       }();
    ASSERT_NE(r.find("back"), nullptr) << c.what;
    EXPECT_EQ(r.find("back")->attr(11, 11), 0x1F) << c.what;
    EXPECT_FALSE(fs::exists(in.data / "ran-praxol")) << c.what;
  }
}

// The press that started a program had its release taken by the program:
// back in the menu, the next click counts at once (here it starts the
// program again).
TEST(Launcher, FirstClickAfterAStartedProgramCounts) {
  Installed in;
  const RunResult r = in.run(
      "press L 20 11 release 20 11 press L 20 11 "  // onto item 3, then start it
      "press L 20 11 release 20 11 Esc");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(vxtest::read_file(in.data / "ran-glimdar"), "ran\nran\n");
}

// SIGTERM or SIGHUP to the launcher while a program runs: the program gets
// it too, the launcher waits for it and then ends by that signal.
TEST(Launcher, EndingSignalIsPassedToTheRunningProgram) {
  using namespace std::chrono_literals;
  for (int sig : {SIGTERM, SIGHUP}) {
    Installed in;
    in.put_program("fenlak",
                   "#!/bin/sh\n"
                   "trap 'echo got > child.got; exit 5' TERM HUP\n"
                   "echo $$ > child.pid\n"
                   "while :; do sleep 0.05; done\n",
                   true);
    vxtest::write_file(in.data / "keys", "Enter\n");
    const std::string line = "cd " + vxtest::q(in.data.string()) + " && exec " +
                             vxtest::q((in.prog / "vornex").string()) + " --keys=keys";
    const char* argv[] = {"sh", "-c", line.c_str(), nullptr};
    pid_t launcher;
    ASSERT_EQ(
        posix_spawn(&launcher, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    for (int i = 0; i < 100 && !fs::exists(in.data / "child.pid"); ++i)
      std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(100ms);  // the pid written, the trap set
    const std::string child_text = vxtest::read_file(in.data / "child.pid");
    ASSERT_FALSE(child_text.empty()) << "the program never started";
    const pid_t child = std::stoi(child_text);
    kill(launcher, sig);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 100 && done == 0; ++i) {
      done = waitpid(launcher, &status, WNOHANG);
      if (done == 0) std::this_thread::sleep_for(50ms);
    }
    const bool child_gone = kill(child, 0) != 0;
    if (!child_gone) kill(child, SIGKILL);
    if (done == 0) {
      kill(launcher, SIGKILL);
      waitpid(launcher, &status, 0);
      ADD_FAILURE() << "the launcher did not end after signal " << sig;
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    EXPECT_TRUE(child_gone) << "the program was left running after signal " << sig;
    EXPECT_EQ(vxtest::read_file(in.data / "child.got"), "got\n") << sig;
  }
}

}  // namespace
