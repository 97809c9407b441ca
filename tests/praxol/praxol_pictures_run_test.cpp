// praxol's pictures and pages from the command line and from the keys of
// the table and the phylogram, run as the real program.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "picture_test_util.h"
#include "praxol_test_util.h"

namespace {

using namespace praxol_test;

const std::string kPraxol = std::string(VX_BIN) + "/praxol";
const fs::path kSet = fs::path(VX_FIXTURES) / "praxol" / "set";

struct Ran {
  int status = -1;
  std::string out, err;
};

// praxol in `dir` with `args`; standard output and error kept apart.
Ran run(const fs::path& dir, const std::string& args) {
  const fs::path err = dir.parent_path() / "stderr.txt";
  Ran r;
  r.out = picture_test::run_output("cd '" + dir.string() + "' && '" + kPraxol + "' " + args +
                                       " 2>'" + err.string() + "' </dev/null",
                                   &r.status);
  r.err = read_file(err);
  return r;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

struct Folder {
  TempDir work;
  fs::path data;
  Folder() : data(work / "data") { fs::copy(kSet, data); }
};

std::string rtrim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

TEST(PraxolBatch, SvgOfEachReportAndNoneOfAMalformedOne) {
  Folder f;
  const std::set<std::string> before = names_in(f.data);
  Ran r = run(f.data, "--svg PRIM0000.tre PRIM0004.tre nope.tre --width=17cm PRIM0003.tre");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "PRIM0000.svg\nPRIM0003.svg\n");
  EXPECT_EQ(r.err,
            "praxol: PRIM0004.tre: Data format of the input file is wrong! Wrong ID number for OTU "
            "was found\n"
            "praxol: nope.tre: cannot be read\n");
  std::set<std::string> want = before;
  want.insert({"PRIM0000.svg", "PRIM0003.svg"});
  EXPECT_EQ(names_in(f.data), want);
  const picture_test::Doc doc = picture_test::parse_xml(read_file(f.data / "PRIM0003.svg"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(picture_test::attr(xmlDocGetRootElement(doc.get()), "width"), "170mm");

  // A picture that exists is kept (it may have been edited) unless forced.
  write_file(f.data / "PRIM0000.svg", "edited");
  r = run(f.data, "--svg PRIM0000.tre");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "praxol: PRIM0000.svg: exists; --force replaces it\n");
  EXPECT_EQ(read_file(f.data / "PRIM0000.svg"), "edited");
  r = run(f.data, "--svg --force --root=2 --level=50 PRIM0000.tre");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string svg = read_file(f.data / "PRIM0000.svg");
  EXPECT_NE(svg.find("Root: middle of branch 2 (Chimp), chosen."), std::string::npos);
  EXPECT_EQ(svg.find("stroke-dasharray"), std::string::npos);  // nothing below 50 %
  EXPECT_EQ(names_in(f.data), want);                           // no temporary file left

  // A failed write is told and leaves nothing behind.
  fs::create_directory(f.data / "PRIM0001.svg");
  r = run(f.data, "--svg PRIM0001.tre");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("praxol: PRIM0001.svg: cannot be written: ", 0), 0u) << r.err;
  fs::remove(f.data / "PRIM0001.svg");
  EXPECT_EQ(names_in(f.data), want);

  r = run(f.data, "--svg --root=9 PRIM0003.tre --force");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "praxol: PRIM0003.tre: has no branch 9\n");
}

TEST(PraxolBatch, UsageErrors) {
  Folder f;
  struct Case {
    const char* args;
    const char* first_line;
  };
  const Case kCases[] = {
      {"--svg", "praxol: no report given"},
      {"--html", "praxol: no folder or report given"},
      {"--svg --html PRIM0000.tre", "praxol: give one of --svg, --html, --newick"},
      {"--svg --width=3furlongs PRIM0000.tre",
       "praxol: bad width '3furlongs' (from 20mm to 2000mm, as 85mm, 17cm, 3.5in or 240pt)"},
      {"--svg --width=5mm PRIM0000.tre",
       "praxol: bad width '5mm' (from 20mm to 2000mm, as 85mm, 17cm, 3.5in or 240pt)"},
      {"--svg --level=120 PRIM0000.tre", "praxol: bad level '120' (a percentage, 0 to 100)"},
      {"--svg --colour PRIM0000.tre", "praxol: unknown option '--colour'"},
      {"--html --root=2 .", "praxol: --root goes with --svg only"},
  };
  for (const Case& c : kCases) {
    const Ran r = run(f.data, c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line) << c.args;
    EXPECT_NE(r.err.find("Usage: praxol --svg"), std::string::npos) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
  EXPECT_EQ(names_in(f.data), names_in(kSet));
}

TEST(PraxolBatch, HtmlPagePerDataSet) {
  Folder f;
  Ran r = run(f.data, "--html .");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "./AB.html\n./PRIM000.html\n./PRIM.html\n./PRIMX001.html\n");
  // The page shows a malformed report's fault; the warning names its file.
  EXPECT_NE(r.err.find("praxol: ./PRIM0004.tre: Data format of the input file is wrong! Wrong ID "
                       "number for OTU was found\n"),
            std::string::npos)
      << r.err;
  const std::string page = read_file(f.data / "PRIM.html");
  EXPECT_NE(page.find("<h1>PRIM: 8 reports</h1>"), std::string::npos);
  EXPECT_NE(page.find(f.data.string()), std::string::npos);  // the folder, not "."
  EXPECT_TRUE(picture_test::parse_html(page));

  r = run(f.data, "--html PRIM0001.tre");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(r.err.rfind("praxol: ")),
            "praxol: ./PRIM.html: exists; --force replaces it\n");
  r = run(f.work.path, "--html --force data/PRIM0001.tre");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "data/PRIM.html\n");
  r = run(f.work.path, "--html nowhere");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "praxol: nowhere: no such report or folder\n");
}

// The keys: H in the table writes the page, and asks before replacing it;
// S in the phylogram writes the picture of the tree as shown.
TEST(PraxolRunPictures, KeysOfTheTableAndThePhylogram) {
  Folder f;
  const RunResult r = run_headless(f.work.path, f.data, kPraxol,
                                   "Down Down Down Enter H snap page\n"
                                   "H snap ask n snap kept\n"
                                   "Enter R Down Enter S snap svg\n"
                                   "S y snap again Esc Esc");
  ASSERT_EQ(r.status, 0);
  const Snap *page = r.find("page"), *ask = r.find("ask"), *kept = r.find("kept"),
             *svg = r.find("svg"), *again = r.find("again");
  ASSERT_TRUE(page && ask && kept && svg && again);
  EXPECT_EQ(rtrim(page->rows[23]), " Page written to " + (f.data / "PRIM.html").string());
  bool asked = false;
  for (const std::string& row : ask->rows)
    asked = asked || row.find("PRIM.html exists. Replace it?") != std::string::npos;
  EXPECT_TRUE(asked);
  EXPECT_EQ(rtrim(kept->rows[23]), " Not replaced: " + (f.data / "PRIM.html").string());
  EXPECT_EQ(rtrim(svg->rows[22]), " SVG picture written to " + (f.data / "PRIM0000.svg").string());
  EXPECT_EQ(rtrim(again->rows[22]), rtrim(svg->rows[22]));
  EXPECT_NE(svg->rows[24].find("S SVG picture"), std::string::npos);
  EXPECT_NE(page->rows[24].find("H HTML page"), std::string::npos);
  // The picture of the tree as shown: rooted on Chimp's branch.
  const std::string text = read_file(f.data / "PRIM0000.svg");
  EXPECT_TRUE(picture_test::parse_xml(text));
  EXPECT_NE(text.find("Root: middle of branch 2 (Chimp), chosen."), std::string::npos);
}

}  // namespace
