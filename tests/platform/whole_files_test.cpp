// Whole-file writes, line appends and the files that may be read as data.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

class WholeFiles : public ::testing::Test {
 protected:
  std::string p(const std::string& name) const { return (dir_ / name).string(); }
  // Everything in the folder, hidden names included: no temporary may stay.
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  const vxtest::TempFolder tmp_{"plat-whole"};
  const fs::path dir_ = tmp_.path;
};

using vxtest::read_file;

// Lowers the file-size limit for the life of the object.
struct SizeLimit {
  rlimit old{};
  explicit SizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit low = old;
    low.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &low);
  }
  ~SizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

TEST_F(WholeFiles, NewAndReplacedFilesAreWholeAndNoTemporaryStays) {
  std::string why;
  ASSERT_TRUE(write_whole_file(p("a.tre"), "first\r\n", &why)) << why;
  EXPECT_EQ(read_file(p("a.tre")), "first\r\n");
  // Larger than one piece of the buffer, in parts of every size.
  FileWrite w;
  ASSERT_TRUE(begin_file(w, p("a.tre"), &why)) << why;
  std::string want;
  for (int i = 0; i < 5000; ++i) {
    std::string part(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
    if (i == 2500) part.assign(200000, 'z');
    write_part(w, part);
    want += part;
  }
  EXPECT_EQ(read_file(p("a.tre")), "first\r\n");  // the old file until the rename
  ASSERT_TRUE(finish_file(w, &why)) << why;
  EXPECT_EQ(read_file(p("a.tre")), want);
  EXPECT_EQ(entries(), std::vector<std::string>{"a.tre"});
}

TEST_F(WholeFiles, AnExistingNameOfAnotherCaseIsReplacedNotDoubled) {
  std::ofstream(p("PRIM0001.TRE")) << "old";
  std::string why;
  ASSERT_TRUE(write_whole_file(p("prim0001.tre"), "new", &why, false)) << why;
  EXPECT_EQ(entries(), std::vector<std::string>{"PRIM0001.TRE"});
  EXPECT_EQ(read_file(p("PRIM0001.TRE")), "new");
}

TEST_F(WholeFiles, ALinkIsReplacedAndItsTargetLeftAlone) {
  std::ofstream(p("target")) << "precious";
  fs::create_symlink(p("target"), p("fenlak.tmp"));
  std::string why;
  ASSERT_TRUE(write_whole_file(p("fenlak.tmp"), "scratch", &why)) << why;
  EXPECT_EQ(read_file(p("target")), "precious");
  EXPECT_FALSE(fs::is_symlink(p("fenlak.tmp")));
  EXPECT_EQ(read_file(p("fenlak.tmp")), "scratch");
}

TEST_F(WholeFiles, TheLongestLegalNameCanBeWritten) {
  const std::string name = std::string(251, 'n') + ".POS";
  ASSERT_EQ(name.size(), 255u);
  std::string why;
  ASSERT_TRUE(write_whole_file(p(name), "x", &why)) << why;
  EXPECT_EQ(read_file(p(name)), "x");
}

TEST_F(WholeFiles, AFailedWriteKeepsTheOldFileAndNamesTheNewOne) {
  ignore_file_size_signal();
  std::ofstream(p("X.NJ")) << "old tree";
  std::string why;
  {
    SizeLimit limit(4096);
    EXPECT_FALSE(write_whole_file(p("X.NJ"), std::string(10000, 'x'), &why));
  }
  EXPECT_NE(why.find(p("X.NJ")), std::string::npos) << why;
  EXPECT_NE(why.find(std::strerror(EFBIG)), std::string::npos) << why;
  EXPECT_EQ(read_file(p("X.NJ")), "old tree");
  EXPECT_EQ(entries(), std::vector<std::string>{"X.NJ"});
  // A folder that does not exist: nothing to begin with.
  EXPECT_FALSE(write_whole_file(p("none/X.NJ"), "x", &why));
  EXPECT_NE(why.find(p("none/X.NJ")), std::string::npos) << why;
  // An abandoned file leaves the old one.
  FileWrite w;
  ASSERT_TRUE(begin_file(w, p("X.NJ"), &why));
  write_part(w, "half");
  abandon_file(w);
  EXPECT_EQ(read_file(p("X.NJ")), "old tree");
  EXPECT_EQ(entries(), std::vector<std::string>{"X.NJ"});
}

TEST_F(WholeFiles, AppendsAddWholeLinesOrNothing) {
  std::string why;
  ASSERT_TRUE(append_lines(p("GLIMDAR.OUT"), "one\r\n", &why)) << why;
  ASSERT_TRUE(append_lines(p("glimdar.out"), "two\r\nthree\r\n", &why)) << why;
  EXPECT_EQ(read_file(p("GLIMDAR.OUT")), "one\r\ntwo\r\nthree\r\n");
  ignore_file_size_signal();
  {
    SizeLimit limit(4096);
    EXPECT_FALSE(append_lines(p("GLIMDAR.OUT"), std::string(5000, 'x') + "\r\n", &why));
  }
  EXPECT_EQ(read_file(p("GLIMDAR.OUT")), "one\r\ntwo\r\nthree\r\n");
  fs::create_symlink("/dev/full", p("full.out"));
  EXPECT_FALSE(append_lines(p("full.out"), "line\r\n", &why));
  EXPECT_NE(why.find(p("full.out")), std::string::npos) << why;
  EXPECT_NE(why.find(std::strerror(ENOSPC)), std::string::npos) << why;
}

TEST_F(WholeFiles, OnlyRegularFilesAreListedOrOpenedForReading) {
  ASSERT_EQ(mkfifo(p("p.tre").c_str(), 0600), 0);
  std::ofstream(p("q.tre")) << "x";
  fs::create_symlink(p("q.tre"), p("r.tre"));
  fs::create_symlink(p("gone"), p("s.tre"));
  fs::create_directories(dir_ / "t.tre");
  std::vector<std::string> listed;
  for (const DirEntry& e : list_dir(dir_.string(), "*.tre")) listed.push_back(e.name);
  // The dangling link stays listed, so choosing it says it cannot be opened.
  EXPECT_EQ(listed, (std::vector<std::string>{"q.tre", "r.tre", "s.tre", "t.tre"}));
  EXPECT_EQ(open_file(p("s.tre"), "rb"), nullptr);
  // A FIFO nobody writes to would block an ordinary open for ever.
  EXPECT_EQ(open_file(p("p.tre"), "rb"), nullptr);
  EXPECT_EQ(open_file(p("t.tre"), "rb"), nullptr);
  EXPECT_EQ(open_file("/dev/zero", "r"), nullptr);
  std::FILE* f = open_file(p("r.tre"), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'x');
  std::fclose(f);
  // A FIFO in the way of an append fails at once too.
  std::string why;
  EXPECT_FALSE(append_lines(p("p.tre"), "x\r\n", &why));
}

}  // namespace
}  // namespace plat
