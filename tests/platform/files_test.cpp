/*
 * Checks the platform layer's DOS-like file names: wildcards, extensions, and files found whatever
 * the case of their letters. The name functions work on strings alone and are checked from tables.
 * The rest runs on real files in a temporary folder that the FilesTest fixture fills anew for each
 * test, so a test may delete or rewrite them freely. The drive test also moves the current
 * directory of the whole process and has to put it back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/path_names.h"
#include "platform/platform.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

struct WildCase {
  const char* pattern;
  const char* name;
  bool match;
};

const WildCase kWild[] = {
    {"*.TRE", "prim0000.tre", true},
    {"*.tre", "PRIM0000.TRE", true},
    {"PRIM????.tre", "PRIM0012.TRE", true},
    {"PRIM????.tre", "prim12.tre", true},  // DOS: a trailing ? may match nothing
    {"PRIM????.tre", "PRIM00123.tre", false},
    {"*.*", "README", true},
    {"*.*", "primates.aligned.set", true},
    {"*", "a.b", true},
    {"*.SET", "primates.set.bak", false},
    {"*.SET", "primates.aligned.SET", true},
    {"*.SET", "primatesSET", false},
    {"?.DIS", "a.dis", true},
    {"?.DIS", "ab.dis", false},
    {"A*.?", "abc.d", true},
    {"A*.?", "abc", true},
    {"A*.?", "abc.de", false},
    {"*.", "README", true},
    {"*.", "a.txt", false},
    {"data.*", "DATA", true},
    {"data.*", "data.set", true},
    {"data.*", "database", false},
    {"fenlak.tmp", "FENLAK.TMP", true},
    {"*.001", "prim.002", false},
};

// The extension is what follows the last '.' of the file-name part.
TEST(PathNames, ExtensionOfTheFileNamePart) {
  struct Case {
    const char* path;
    const char* extension;
    const char* without;
    const char* pos;  // with "POS" in its place
  };
  // A dot in a folder's name does not count, so "run.2024/primates" has no extension and .POS is
  // added at its end. A path that ends in '/' has an empty name part, and ".hidden" is all
  // extension.
  const Case cases[] = {
      {"PRIMATES.SET", "SET", "PRIMATES", "PRIMATES.POS"},
      {"PRIMATES", "", "PRIMATES", "PRIMATES.POS"},
      {"a.b.c", "c", "a.b", "a.b.POS"},
      {"run.2024/primates", "", "run.2024/primates", "run.2024/primates.POS"},
      {"run.2024/primates.aligned.set", "set", "run.2024/primates.aligned",
       "run.2024/primates.aligned.POS"},
      {"/x/y.z/", "", "/x/y.z/", "/x/y.z/.POS"},
      {"name.", "", "name", "name.POS"},
      {".hidden", "hidden", "", ".POS"},
      {"", "", "", ".POS"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extension_of(c.path), c.extension) << c.path;
    EXPECT_EQ(without_extension(c.path), c.without) << c.path;
    EXPECT_EQ(replace_extension(c.path, "POS"), c.pos) << c.path;
  }
  // The index of the first character after the last '/': "run.2024/" takes up 0 to 8.
  EXPECT_EQ(name_start("run.2024/primates.set"), 9u);
  EXPECT_EQ(name_start("primates.set"), 0u);
}

TEST(Wildcard, DosMeaningIgnoringCase) {
  for (const auto& c : kWild)
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "Sub.Dir");
    fs::create_directories(dir_ / ".hidden_dir");
    // Each stream is a temporary, closed at the end of its statement, so the files are complete
    // before a test looks at them. The single byte "x" is the size that the listing test expects.
    for (const char* n : {"PRIM0001.TRE", "prim0002.tre", "Data.SET", ".secret.tre", "notes.txt"})
      std::ofstream(dir_ / n) << "x";
  }
  std::string p(const std::string& name) const { return (dir_ / name).string(); }
  const vxtest::TempFolder tmp_{"plat-files"};
  // Initialized from tmp_, so it must stay declared after it: members are built in the order of
  // their declaration.
  const fs::path dir_ = tmp_.path;
};

std::vector<std::string> names(const std::vector<DirEntry>& v) {
  std::vector<std::string> out;
  // The slash tells folders from files in the expected lists. Entries keep the order they came in,
  // so the lists check the sorting too.
  for (const auto& e : v) out.push_back(e.name + (e.is_dir ? "/" : ""));
  return out;
}

TEST_F(FilesTest, ListingHidesDotFilesButNotTheWayUp) {
  EXPECT_EQ(names(list_dir(dir_.string(), "*.tre")),
            (std::vector<std::string>{"PRIM0001.TRE", "prim0002.tre"}));
  // Sorted by byte value, capitals before small letters, with folders among the files and not
  // ahead of them.
  EXPECT_EQ(names(list_dir(dir_.string(), "*.*")),
            (std::vector<std::string>{"../", "Data.SET", "PRIM0001.TRE", "Sub.Dir/", "notes.txt",
                                      "prim0002.tre"}));
  // A pattern without wildcards serves as a lookup of one name in any case.
  auto e = list_dir(dir_.string(), "notes.TXT");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].size, 1u);
  EXPECT_GT(e[0].mtime, 0);
  // The root of the default drive has no way up.
  for (const auto& r : list_dir("/", "*.*")) EXPECT_NE(r.name, "..");
}

TEST_F(FilesTest, ExistingFilesAreFoundWhateverTheCase) {
  EXPECT_EQ(resolve_path(p("prim0001.tre")), p("PRIM0001.TRE"));
  // The folder exists, so its real spelling is used. The file does not, so its name stays as
  // typed.
  EXPECT_EQ(resolve_path(p("sub.dir/new.tre")), p("Sub.Dir/new.tre"));
  EXPECT_EQ(resolve_path(p("NEW.TRE")), p("NEW.TRE"));
  EXPECT_TRUE(file_exists(p("data.set")));
  EXPECT_FALSE(file_exists(p("Sub.Dir")));
  // Writing through another case replaces the file; no second file appears.
  std::FILE* f = open_file(p("DATA.set"), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  // Closing writes out the buffered text, which the stream below would otherwise not find.
  std::fclose(f);
  std::ifstream in(dir_ / "Data.SET");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "new");
  EXPECT_FALSE(fs::exists(dir_ / "DATA.set"));
  EXPECT_TRUE(remove_file(p("NOTES.TXT")));
  EXPECT_FALSE(fs::exists(dir_ / "notes.txt"));
  EXPECT_FALSE(remove_file(p("NOTES.TXT")));
}

TEST_F(FilesTest, DeleteByPattern) {
  // Both PRIM0001.TRE and prim0002.tre fit, and the result is the number of files deleted.
  EXPECT_EQ(delete_pattern(p("PRIM????.TRE")), 2);
  EXPECT_FALSE(fs::exists(dir_ / "prim0002.tre"));
  EXPECT_TRUE(fs::exists(dir_ / ".secret.tre"));  // hidden files are not listed, so kept
  EXPECT_TRUE(fs::exists(dir_ / "Data.SET"));
  EXPECT_EQ(delete_pattern(p("*.tre")), 0);
}

TEST_F(FilesTest, DrivesAndTheirCurrentDirectories) {
  ASSERT_TRUE(drive_exists(2));
  // Drive 2 is the one whose root is "/", and there is no drive 3.
  EXPECT_EQ(drive_root(2), "/");
  EXPECT_FALSE(drive_exists(3));
  EXPECT_TRUE(drive_is_floppy(0));
  EXPECT_FALSE(drive_is_floppy(2));
  // Kept for the last line, because later tests in the same process share the current directory.
  std::string start = current_dir();
  ASSERT_TRUE(change_dir(dir_.string()));
  // The system reports the directory with symbolic links resolved, so the expected path has to be
  // resolved as well.
  EXPECT_EQ(current_dir(), fs::canonical(dir_).string());
  ASSERT_TRUE(change_dir("sub.dir"));  // case ignored
  EXPECT_EQ(current_dir(), fs::canonical(dir_ / "Sub.Dir").string());
  EXPECT_EQ(drive_dir(2), current_dir());
  EXPECT_FALSE(change_dir("no_such_dir"));
  EXPECT_FALSE(set_drive(3));
  // A refused drive leaves the current one as it was.
  EXPECT_EQ(current_drive(), 2);
  ASSERT_TRUE(change_dir(start));
}

}  // namespace
}  // namespace plat
