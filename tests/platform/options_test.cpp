// Start-up options and the drive table they build, and the programs started
// with them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/platform.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

// The options every test starts the layer with, and the folder they name.
struct Start {
  std::unique_ptr<vxtest::TempFolder> folder;
  fs::path dir;
  std::string start_dir;
  std::vector<std::string> args;
  std::vector<char*> argv;
  int argc = 0;
};

Start& start() {
  static Start* s = [] {
    auto* st = new Start;
    st->start_dir = fs::current_path().string();
    st->folder = std::make_unique<vxtest::TempFolder>("plat-opts");
    st->dir = st->folder->path;
    fs::create_directories(st->dir / "sub");
    std::ofstream(st->dir / "keys") << "Enter\n";
    st->args = {"prog",
                "--keys=" + (st->dir / "keys").string(),
                "data.set",
                "--drive=d:" + st->dir.string(),
                "--drive=A:" + (st->dir / "no_such_diskette").string(),
                "--no-mouse",
                "--screen-attrs",
                "--something-else",
                "--child-keys=kid"};
    return st;
  }();
  return *s;
}

// The layer started on those options, at the top of each test: the layer is
// reset between tests run in one process.
Start& started() {
  Start& st = start();
  st.argv.clear();
  for (std::string& a : st.args) st.argv.push_back(a.data());
  st.argv.push_back(nullptr);
  st.argc = static_cast<int>(st.args.size());
  init(st.argc, st.argv.data());
  return st;
}

class Cleanup : public ::testing::Environment {
 public:
  void TearDown() override { start().folder.reset(); }
};
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new Cleanup);

TEST(Options, TakenOutOfTheCommandLineAndDrivesAdded) {
  Start& st = started();
  const fs::path& dir = st.dir;
  int argc = st.argc;
  char** argv = st.argv.data();
  ASSERT_EQ(argc, 3);
  EXPECT_STREQ(argv[0], "prog");
  EXPECT_STREQ(argv[1], "data.set");
  EXPECT_STREQ(argv[2], "--something-else");
  EXPECT_EQ(argv[3], nullptr);
  EXPECT_TRUE(headless());
  EXPECT_FALSE(mouse_present());

  std::string root = fs::canonical(dir).string();
  ASSERT_TRUE(drive_exists(3));
  EXPECT_EQ(drive_root(3), root);
  EXPECT_FALSE(drive_is_floppy(3));
  EXPECT_TRUE(drive_ready(3));
  // A diskette drive whose folder is missing is there but not ready.
  EXPECT_TRUE(drive_exists(0));
  EXPECT_TRUE(drive_is_floppy(0));
  EXPECT_FALSE(drive_ready(0));
  EXPECT_FALSE(set_drive(0));
  EXPECT_FALSE(drive_exists(1));

  std::string c_dir = current_dir();
  ASSERT_TRUE(set_drive(3));
  EXPECT_EQ(current_drive(), 3);
  EXPECT_EQ(current_dir(), root);
  ASSERT_TRUE(change_dir("SUB"));
  EXPECT_EQ(drive_dir(3), root + "/sub");
  EXPECT_EQ(drive_of_path(root + "/sub/x.set"), 3);
  EXPECT_EQ(drive_of_path("/etc"), 2);
  // Not above the drive's root, and its root has no way up.
  EXPECT_FALSE(change_dir("/etc"));
  ASSERT_TRUE(change_dir(".."));
  EXPECT_EQ(current_dir(), root);
  EXPECT_FALSE(change_dir(".."));
  for (const auto& e : list_dir(".", "*.*")) EXPECT_NE(e.name, "..");
  ASSERT_TRUE(change_dir("sub"));
  // Each drive keeps its own current directory.
  ASSERT_TRUE(set_drive(2));
  EXPECT_EQ(current_dir(), c_dir);
  ASSERT_TRUE(set_drive(3));
  EXPECT_EQ(current_dir(), root + "/sub");
  ASSERT_TRUE(set_drive(2));

  // The script: one Enter, and then the script is used up.
  EXPECT_FALSE(key_waiting());
  EXPECT_EQ(read_key().ch, 0x0D);
}

TEST(Programs, FoundBesideTheProgramInTheFolderAndOnPath) {
  const fs::path& opts = started().dir;
  fs::path dir = opts / "progs";
  fs::create_directories(dir);
  for (const char* n : {"Tool.exe", "other", "plain.txt"}) {
    std::ofstream(dir / n) << "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/args.txt\"\nexit 7\n";
    fs::permissions(dir / n, fs::perms::owner_all);
  }
  fs::permissions(dir / "plain.txt", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(program_dir(), fs::canonical(VX_BIN).string());
  std::string here = current_dir();
  ASSERT_TRUE(change_dir(dir.string()));
  std::string real = fs::canonical(dir).string();
  EXPECT_EQ(find_program("tool.exe"), real + "/Tool.exe");
  EXPECT_EQ(find_program("TOOL"), real + "/Tool.exe");
  EXPECT_EQ(find_program("other.exe"), real + "/other");
  EXPECT_EQ(find_program("plain.txt"), "");  // not executable
  EXPECT_EQ(find_program("no_such_program_anywhere"), "");
  EXPECT_NE(find_program("sh"), "");  // from PATH
  // A program of the package gets the platform options of a headless run.
  EXPECT_EQ(run_program("other", {"a b", "c"}), 7);
  std::ifstream in(dir / "args.txt");
  std::string line;
  std::getline(in, line);
  // The child's script named relatively at start is the one of the starting
  // folder, though the current folder has changed since.
  EXPECT_EQ(line, "a b c --keys=" + start().start_dir +
                      "/kid --screen-attrs --no-mouse --drive=d:" + opts.string() +
                      " --drive=A:" + (opts / "no_such_diskette").string());
  // An ordinary command gets exactly its arguments.
  EXPECT_EQ(run_command("other.exe", {"x"}), 7);
  std::ifstream in2(dir / "args.txt");
  std::getline(in2, line);
  EXPECT_EQ(line, "x");
  EXPECT_EQ(run_command("no_such_program_anywhere", {}), -1);
  ASSERT_TRUE(change_dir(here));
}

TEST(Programs, CommandStderrCaughtWithItsStatus) {
  fs::path dir = started().dir / "errs";
  fs::create_directories(dir);
  // Two lines on stderr, one on stdout; then far more than a pipe holds, so
  // a parent that waited before reading would hang.
  std::ofstream(dir / "talk")
      << "#!/bin/sh\n"
         "echo \"talk: $1:3: bad line\" >&2\n"
         "echo second >&2\n"
         "echo to-stdout\n"
         "if [ \"$2\" = big ]; then head -c 200000 /dev/zero | tr '\\0' x >&2; fi\n"
         "exit 5\n";
  fs::permissions(dir / "talk", fs::perms::owner_all);
  const std::string path = (dir / "talk").string();
  std::string err = "left over";
  EXPECT_EQ(run_command(path, {"f.set"}, &err), 5);
  EXPECT_EQ(err, "talk: f.set:3: bad line\nsecond\n");
  EXPECT_EQ(run_command(path, {"f.set", "big"}, &err), 5);
  EXPECT_EQ(err.size(), 64u * 1024);
  EXPECT_EQ(err.rfind("talk: f.set:3: bad line\nsecond\nxxx", 0), 0u);
  // Not found: nothing caught, the text from before is gone.
  EXPECT_EQ(run_command("no_such_program_anywhere", {}, &err), -1);
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace plat
