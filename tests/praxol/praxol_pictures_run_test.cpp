// praxol's pictures and pages from the command line and from the keys of
// the table and the phylogram, run as the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// A picture's notes as one text, their lines joined by blanks.
std::string notes_text(const picture_test::Doc& d) {
  std::string s = picture_test::text_of(picture_test::by_id(d, "notes"));
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

// The elements of a class (one of the words of its class attribute).
std::vector<xmlNode*> of_class(const picture_test::Doc& d, const std::string& cls) {
  std::vector<xmlNode*> out;
  for (xmlNode* n : picture_test::all_elements(d)) {
    const std::string c = " " + picture_test::attr(n, "class") + " ";
    if (c.find(" " + cls + " ") != std::string::npos) out.push_back(n);
  }
  return out;
}

// The texts of the elements named `tag`, in document order.
std::vector<std::string> texts_of(const picture_test::Doc& d, const char* tag) {
  std::vector<std::string> out;
  for (xmlNode* n : picture_test::all_elements(d))
    if (picture_test::name_of(n) == tag) out.push_back(picture_test::text_of(n));
  return out;
}

// Support from the twins in the pictures and the page: the label beside
// the confidence, the branch weak by support dotted, the page's column;
// a report without support shows none. --newick keeps the support.
TEST(PraxolBatch, SupportFromTheTwinsInPicturesAndPages) {
  TempDir work;
  const fs::path data = work / "data";
  fs::copy(fs::path(VX_FIXTURES) / "praxol" / "support", data);
  Ran r = run(data, "--svg --level=50 FIVE0000.tre FIVE0001.tre");
  ASSERT_EQ(r.status, 0) << r.err;
  const picture_test::Doc with = picture_test::parse_xml(read_file(data / "FIVE0000.svg"));
  const picture_test::Doc without = picture_test::parse_xml(read_file(data / "FIVE0001.svg"));
  ASSERT_TRUE(with && without);
  using picture_test::attr, picture_test::by_id, picture_test::text_of;
  EXPECT_EQ(text_of(by_id(with, "conf-7")), "99.96/45");
  EXPECT_EQ(text_of(by_id(without, "conf-7")), "99.96");
  // Branch 7 alone is weak by support (45 %); branch 5 by confidence.
  const std::vector<xmlNode*> dotted = of_class(with, "weak-support");
  ASSERT_EQ(dotted.size(), 1u);
  EXPECT_EQ(attr(dotted[0], "id"), "branch-7");
  EXPECT_EQ(attr(dotted[0], "stroke-dasharray"), "0.4 1.6");
  EXPECT_EQ(attr(by_id(with, "branch-5"), "stroke-dasharray"), "2.5 1.5");
  EXPECT_TRUE(of_class(without, "weak-support").empty());
  const std::string notes = notes_text(with);
  EXPECT_NE(notes.find("confidence 86.64, support 91%."), std::string::npos) << notes;
  EXPECT_NE(notes.find("Dotted: support below 70%."), std::string::npos) << notes;
  EXPECT_EQ(text_of(by_id(without, "notes")).find("support"), std::string::npos);

  r = run(data, "--html .");
  ASSERT_EQ(r.status, 0) << r.err;
  const picture_test::Doc page = picture_test::parse_html(read_file(data / "FIVE.html"));
  ASSERT_TRUE(page);
  const std::vector<std::string> th = texts_of(page, "th");
  ASSERT_GE(th.size(), 6u);
  EXPECT_EQ(th[5], "D ± sD / support");
  const std::vector<std::string> td = texts_of(page, "td");
  // Row 0000: its cells, then its picture's cell; row 0001 after them.
  ASSERT_GE(td.size(), 22u);
  EXPECT_EQ(td[0], "►0000");
  EXPECT_EQ(td[5], "support min 45%");
  EXPECT_EQ(td[11], "►0001");
  EXPECT_EQ(td[16], "");
  EXPECT_EQ(text_of(by_id(page, "r0000-conf-7")), "99.96/45");
  EXPECT_EQ(text_of(by_id(page, "r0001-conf-7")), "99.96");

  // The twin made again from the report keeps what the support job wrote.
  const std::string twin = read_file(data / "FIVE0000.nwk");
  r = run(data, "--newick --force FIVE0000.tre");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(data / "FIVE0000.nwk"), twin);
}

// The support job's own files, as fenlak writes them: every boot= of the
// twin is in the picture, at its node or in the root branch's note, and
// the page's row says the least of them.
TEST(PraxolBatch, SupportJobFilesShown) {
  TempDir work;
  const fs::path data = work / "data";
  fs::create_directory(data);
  fs::copy(fs::path(VX_SOURCE) / "examples" / "CYTB12.SET", data);
  const std::string fenlak = std::string(VX_BIN) + "/fenlak";
  int status = -1;
  picture_test::run_output("cd '" + data.string() + "' && '" + fenlak +
                               "' -q --job=search CYTB12.SET >/dev/null 2>&1 && '" + fenlak +
                               "' -q --job=support --replications=100 --keep-reports CYTB12.SET "
                               ">/dev/null 2>&1",
                           &status);
  ASSERT_EQ(status, 0);
  std::string report;
  for (const auto& e : fs::directory_iterator(data)) {
    const std::string name = e.path().filename().string();
    if (name.size() > 8 && name.substr(name.size() - 8) == ".con.nwk")
      report = name.substr(0, name.size() - 8) + ".tre";
  }
  ASSERT_FALSE(report.empty());
  const std::string twin = read_file(data / (report.substr(0, report.size() - 4) + ".nwk"));
  std::vector<int> boots;
  for (std::size_t at = 0; (at = twin.find("boot=", at)) != std::string::npos; at += 5)
    boots.push_back(std::atoi(twin.c_str() + at + 5));
  ASSERT_EQ(boots.size(), 9u);  // 12 OTUs

  Ran r = run(data, "--svg " + report);
  ASSERT_EQ(r.status, 0) << r.err;
  const picture_test::Doc svg =
      picture_test::parse_xml(read_file(data / (report.substr(0, report.size() - 4) + ".svg")));
  ASSERT_TRUE(svg);
  std::vector<int> shown;
  for (xmlNode* n : of_class(svg, "conf")) {
    const std::string label = picture_test::text_of(n);
    const std::size_t slash = label.find('/');
    if (slash != std::string::npos) shown.push_back(std::atoi(label.c_str() + slash + 1));
  }
  const std::string notes = notes_text(svg);
  const std::size_t root = notes.find(", support ");
  ASSERT_NE(root, std::string::npos) << notes;
  shown.push_back(std::atoi(notes.c_str() + root + 10));
  std::sort(boots.begin(), boots.end());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, boots);

  r = run(data, "--html " + report);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = read_file(data / "CYTB12.html");
  EXPECT_NE(page.find("<td>support min " + std::to_string(boots.front()) + "%</td>"),
            std::string::npos);
  std::size_t rows = 0;
  for (std::size_t at = 0; (at = page.find("<td>support min ", at)) != std::string::npos; ++at)
    ++rows;
  EXPECT_EQ(rows, 1u);  // the earlier reports have no support
}

}  // namespace
