#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/topology_files.h"
#include "platform/platform.h"
#include "tests/analysis/search_support.h"
#include "tests/analysis/trees_support.h"

namespace fen {
namespace {

namespace fs = std::filesystem;
using treetest::put_branch;
using treetest::start_state;
using treetest::TempFolder;

// A five-OTU tree whose codes are not those NJ would give (1 and 2 swapped
// in row 5, sides swapped in row 6): the file keeps codes, not topology.
const std::vector<std::string> kTree = {"12333", "21333", "33122", "33312",
                                        "33321", "33421", "34211"};

TEST(TreesTopologyFiles, WriteAndReadBackReproduceBranch) {
  TempFolder dir;
  for (int type : {1, 2}) {
    start_state(5);
    Imechko = dir.str() + "/PRIMATES.SET";
    put_branch(kTree);
    ASSERT_EQ(type == 2 ? write_ME() : write_NJ(), 1);
    const std::string file = dir.str() + (type == 2 ? "/PRIMATES.ME" : "/PRIMATES.NJ");
    EXPECT_EQ(vxtest::read_file(file),
              " 1 2 3 3 3\r\n 2 1 3 3 3\r\n 3 3 1 2 2\r\n 3 3 3 1 2\r\n 3 3 3 2 1\r\n 3 3 4 2 "
              "1\r\n 3 4 2 1 1\r\n");
    start_state(5);
    Imechko = dir.str() + "/PRIMATES.SET";
    ASSERT_EQ(type == 2 ? read_ME() : read_NJ(), 1);
    EXPECT_EQ(treetest::branch_rows(), kTree);
  }
  EXPECT_EQ(Imechko, dir.str() + "/PRIMATES.SET");
}

// Any labelling of any tree is read back as it was written.
TEST(TreesTopologyFiles, EveryTreeIsReadBack) {
  TempFolder dir;
  std::mt19937 rng(77);
  for (int n : {4, 5, 8, 40, 70}) {
    for (int round = 0; round < 5; ++round) {
      start_state(n);
      Imechko = dir.str() + "/many.SET";
      searchtest::put_tree(n, searchtest::random_tree(n, rng), static_cast<unsigned>(rng()));
      const ChMatrix written = branch;
      ASSERT_EQ(write_ME(), 1);
      for (auto& row : branch) std::fill(row.begin(), row.end(), 0);
      ASSERT_EQ(read_ME(), 1) << "n " << n;
      EXPECT_EQ(branch, written);
    }
  }
}

TEST(TreesTopologyFiles, OtherTypesMeanNJ) {
  TempFolder dir;
  start_state(5);
  Imechko = dir.str() + "/primates.set";
  put_branch(kTree);
  ASSERT_EQ(write_TT(0), 1);
  EXPECT_TRUE(fs::exists(dir.str() + "/primates.NJ"));
  start_state(5);
  Imechko = dir.str() + "/primates.set";
  ASSERT_EQ(read_TT(7), 1);
  EXPECT_EQ(treetest::branch_rows(), kTree);
}

TEST(TreesTopologyFiles, MissingFileLeavesBranchUnchanged) {
  TempFolder dir;
  start_state(5);
  Imechko = dir.str() + "/PRIMATES.SET";
  put_branch(kTree);
  EXPECT_EQ(read_ME(), 0);
  EXPECT_EQ(treetest::branch_rows(), kTree);
}

// A file of another data set with the same n is read without complaint.
TEST(TreesTopologyFiles, SameSizeFromAnotherDataSetIsRead) {
  TempFolder dir;
  start_state(5);
  Imechko = dir.str() + "/OTHER.SET";
  put_branch(kTree);
  ASSERT_EQ(write_ME(), 1);
  fs::copy_file(dir.str() + "/OTHER.ME", dir.str() + "/PRIMATES.ME");
  start_state(5);
  Imechko = dir.str() + "/PRIMATES.SET";
  EXPECT_EQ(read_ME(), 1);
  EXPECT_EQ(treetest::branch_rows(), kTree);
}

void headless_child(const TempFolder& dir, const std::string& script,
                    const std::function<int()>& body) {
  const std::string keys = dir.file("keys.txt", script);
  std::string a0 = "analysis_tests", a1 = "--keys=" + keys,
              a2 = "--screen=" + dir.str() + "/screen.txt";
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  int argc = 3;
  plat::init(argc, argv);
  std::exit(body());
}

// A short file, codes outside 1..4, a file of a smaller data set or rows
// that form no tree are not a tree of this one: refused with a warning,
// branch unchanged.
TEST(TreesTopologyFilesDeathTest, FileThatIsNoTreeOfThisDataSetIsRefused) {
  const char* bad[] = {
      " 1 2 3 3 3\r\n 2 1 3 3 3\r\n 3 3 1 2 2\r\n",  // short
      " 1 2 3 3 3\r\n 2 1 3 3 3\r\n 3 3 1 2 2\r\n 3 3 3 1 2\r\n 3 3 3 2 1\r\n 3 3 5 2 1\r\n 2 1 3 "
      "3 4\r\n",                                                       // code 5
      " 1 2 3 3\r\n 2 1 3 3\r\n 3 3 1 2\r\n 3 3 2 1\r\n 4 3 1 2\r\n",  // n = 4
      // Every row plausible on its own, the rows no tree: two splits that
      // cross, one split twice, an external row whose sister is no clade.
      " 1 2 3 3 3\r\n 2 1 3 3 3\r\n 3 3 1 2 2\r\n 3 3 3 1 2\r\n 3 3 3 2 1\r\n 3 3 4 2 "
      "1\r\n 3 1 3 2 4\r\n",
      " 1 2 3 3 3\r\n 2 1 3 3 3\r\n 3 3 1 2 2\r\n 3 3 3 1 2\r\n 3 3 3 2 1\r\n 3 3 4 2 "
      "1\r\n 4 4 3 1 2\r\n",
      " 1 3 2 3 3\r\n 2 1 3 3 3\r\n 3 3 1 2 2\r\n 3 3 3 1 2\r\n 3 3 3 2 1\r\n 3 3 4 2 "
      "1\r\n 3 4 2 1 1\r\n",
  };
  for (const char* text : bad) {
    TempFolder dir;
    dir.file("PRIMATES.ME", text);
    EXPECT_EXIT(headless_child(dir, "snap box Enter",
                               [&] {
                                 start_state(5);
                                 Imechko = dir.str() + "/PRIMATES.SET";
                                 put_branch(kTree);
                                 int r = read_ME();
                                 return r == 0 && treetest::branch_rows() == kTree ? 7 : 8;
                               }),
                testing::ExitedWithCode(7), "")
        << text;
    EXPECT_NE(vxtest::read_file(dir.str() + "/screen.txt").find("PRIMATES.ME"), std::string::npos);
  }
}

// A save that fails says which file, and the tree saved before stays whole:
// in a folder that does not exist, and past a file-size limit (which the
// screen file meets too, so that case is judged by the files alone).
TEST(TreesTopologyFilesDeathTest, AFailedSaveIsToldAndKeepsTheOldTree) {
  for (bool limited : {false, true}) {
    TempFolder dir;
    dir.file("PRIMATES.ME", " 1 2 3\r\n");
    const std::string folder = limited ? "" : "/no/such/folder";
    EXPECT_EXIT(headless_child(dir, "snap box Enter",
                               [&] {
                                 rlimit small{16, RLIM_INFINITY};
                                 if (limited) setrlimit(RLIMIT_FSIZE, &small);
                                 start_state(5);
                                 Imechko = dir.str() + folder + "/PRIMATES.SET";
                                 put_branch(kTree);
                                 return write_ME() == 0 ? 7 : 8;
                               }),
                testing::ExitedWithCode(7), "")
        << limited;
    if (!limited) {
      const std::string screen = vxtest::read_file(dir.str() + "/screen.txt");
      EXPECT_NE(screen.find("Cannot save the tree in PRIMATES.ME! "), std::string::npos) << screen;
    }
    EXPECT_EQ(vxtest::read_file(dir.str() + "/PRIMATES.ME"), " 1 2 3\r\n");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.str())) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"PRIMATES.ME", "keys.txt", "screen.txt"}));
  }
}

// A long data-set name is shortened in the warning, never the warning
// itself: the message box shows at most 69 characters of text.
TEST(TreesTopologyFilesDeathTest, WarningAboutALongNameIsShownWhole) {
  TempFolder dir;
  const std::string stem = "a_really_long_data_set_name_for_testing_the_boxes";
  dir.file(stem + ".ME", " 1 2 3\r\n");
  EXPECT_EXIT(headless_child(dir, "snap box Enter",
                             [&] {
                               start_state(5);
                               Imechko = dir.str() + "/" + stem + ".SET";
                               return read_ME() == 0 ? 7 : 8;
                             }),
              testing::ExitedWithCode(7), "");
  const std::string screen = vxtest::read_file(dir.str() + "/screen.txt");
  EXPECT_NE(screen.find("boxes.ME does not fit this data set! "), std::string::npos) << screen;
}

}  // namespace
}  // namespace fen
