// The page of a data set read back by an HTML parser, and opened in
// headless Chromium: a screenshot with ink on it, and the table read back
// from the browser's DOM after its script has sorted it.
#include "praxol/html_page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "picture_test_util.h"
#include "praxol_test_util.h"

namespace praxol {
namespace {

using picture_test::attr;
using picture_test::text_of;
using praxol_test::fs::path;

const path kSet = path(VX_FIXTURES) / "praxol" / "set";

// One row of the table: its tbody's id, the class of its first line, the
// texts of its cells, and whether its picture is shown.
struct Row {
  std::string id, cls;
  std::vector<std::string> cells;
  std::string tree_class;
  int svgs = 0;
};

std::vector<Row> table_rows(const picture_test::Doc& doc, std::string* sorted) {
  std::vector<Row> rows;
  for (xmlNode* n : picture_test::all_elements(doc)) {
    if (picture_test::name_of(n) == "table" && sorted) *sorted = attr(n, "data-sorted");
    if (picture_test::name_of(n) != "tbody") continue;
    Row row;
    row.id = attr(n, "id");
    std::vector<xmlNode*> inner;
    picture_test::elements(n->children, inner);
    for (xmlNode* e : inner) {
      const std::string cls = attr(e, "class");
      if (picture_test::name_of(e) == "tr" && cls.rfind("report", 0) == 0) {
        row.cls = cls;
        for (xmlNode* c = e->children; c; c = c->next)
          if (c->type == XML_ELEMENT_NODE) row.cells.push_back(text_of(c));
      }
      if (picture_test::name_of(e) == "tr" && cls.rfind("tree", 0) == 0) row.tree_class = cls;
      if (picture_test::name_of(e) == "svg") ++row.svgs;
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> ids(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const Row& r : rows) out.push_back(r.id);
  return out;
}

// The fixture set in a folder of its own, with a Newick twin of report 0003.
struct PageFolder {
  praxol_test::TempDir dir;
  std::string page;
  PageFolder() {
    for (const auto& e : praxol_test::fs::directory_iterator(kSet))
      praxol_test::fs::copy(e.path(), dir / e.path().filename().string());
    praxol_test::write_file(dir / "PRIM0003.nwk", "((a,b),c);\n");
    const ReportSet set = load_report_set((dir / "PRIM0002.tre").string());
    EXPECT_EQ(html_path(set), (dir / "PRIM.html").string());
    page = html_page(set, SvgOptions{});
    praxol_test::write_file(dir / "PRIM.html", page);
  }
};

TEST(HtmlPage, TableLinksAndPicturesReadBack) {
  PageFolder f;
  const picture_test::Doc doc = picture_test::parse_html(f.page);
  ASSERT_TRUE(doc);
  std::string sorted;
  const std::vector<Row> rows = table_rows(doc, &sorted);
  EXPECT_EQ(sorted, "serial");
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"set-0000", "set-0001", "set-0002", "set-0003",
                                                 "set-0004", "set-0005", "set-0006", "set-0007"}));
  // The columns of praxol's table, then the files.
  ASSERT_EQ(rows[3].cells.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(rows[3].cells.begin(), rows[3].cells.begin() + 9),
            (std::vector<std::string>{"0003", "candidate", "4", "K2P", "1.260000",
                                      "0.01000 ± 0.01000", "68.26%", "no 95%", "4"}));
  EXPECT_EQ(rows[3].cells[9], "report Newick");
  EXPECT_EQ(rows[1].cells[0], "►0001");  // the smallest S of K2P
  EXPECT_EQ(rows[5].cells[5], "0.02000 ± ?");
  EXPECT_EQ(rows[5].cells[7], "untested");
  EXPECT_EQ(rows[4].cls, "report bad");
  EXPECT_EQ(rows[4].cells[1],
            "Data format of the input file is wrong! Wrong ID number for OTU was found");
  EXPECT_EQ(rows[4].svgs, 0);
  for (const Row& r : rows)
    if (r.cls == "report") {
      EXPECT_EQ(r.svgs, 1) << r.id;
      EXPECT_EQ(r.tree_class, "tree") << r.id;
    }
  EXPECT_NE(f.page.find("<a href=\"PRIM0003.tre\">report</a> <a href=\"PRIM0003.nwk\">Newick</a>"),
            std::string::npos);
  EXPECT_NE(f.page.find("<a href=\"prim0007.tre\">"), std::string::npos);

  // Self-contained: nothing fetched, one inline script; every picture is
  // well-formed XML with ids of its own.
  std::string fetched = f.page;  // less the pictures' namespace, which is only a name
  for (std::size_t at;
       (at = fetched.find("xmlns=\"http://www.w3.org/2000/svg\"")) != std::string::npos;)
    fetched.erase(at, 34);
  for (const char* outside : {"http:", "https:", " src=", "<link", "<iframe", "<img", "url("})
    EXPECT_EQ(fetched.find(outside), std::string::npos) << outside;
  std::size_t pictures = 0;
  for (std::size_t at = 0; (at = f.page.find("<svg ", at)) != std::string::npos; ++pictures) {
    const std::size_t end = f.page.find("</svg>", at) + 6;
    const std::string svg = f.page.substr(at, end - at);
    EXPECT_TRUE(picture_test::parse_xml(svg)) << svg.substr(0, 200);
    at = end;
  }
  EXPECT_EQ(pictures, 6u);
  EXPECT_NE(f.page.find("id=\"r0003-branch-1\""), std::string::npos);
}

TEST(HtmlPage, NamesInFileLinks) {
  EXPECT_EQ(url_of_file("PRIM0003.nwk"), "PRIM0003.nwk");
  EXPECT_EQ(url_of_file("my set#1 ?.tre"), "my%20set%231%20%3F.tre");
  EXPECT_EQ(url_of_file("a&b\"c.tre"), "a%26b%22c.tre");
  EXPECT_EQ(url_of_file("Bé.tre"), "B%C3%A9.tre");
}

// Chromium as the machine runs it: headless, no network, a fresh profile;
// --no-sandbox only for root, where it refuses to start without it.
std::string chromium_command(const std::string& chromium, const path& profile,
                             const std::string& what, const std::string& url) {
  std::string cmd = "timeout 120 '" + chromium +
                    "' --headless --disable-gpu --disable-quic --no-first-run "
                    "--disable-background-networking --disable-component-update --disable-sync "
                    "--user-data-dir='" +
                    profile.string() + "' ";
  if (::geteuid() == 0) cmd += "--no-sandbox ";
  return cmd + what + " '" + url + "' 2>/dev/null";
}

TEST(HtmlPage, OpenedInHeadlessChromium) {
  REQUIRE_TOOL(chromium, "chromium");
  PageFolder f;
  const std::string url = "file://" + (f.dir / "PRIM.html").string();
  int status = -1;

  // The script sorts by S when asked in the address, and opens a row.
  const std::string dom = picture_test::run_output(
      chromium_command(chromium, f.dir / "profile-dom", "--dump-dom", url + "#sort=s&open=0003"),
      &status);
  ASSERT_EQ(status, 0) << dom;
  const picture_test::Doc doc = picture_test::parse_html(dom);
  ASSERT_TRUE(doc) << dom.substr(0, 500);
  std::string sorted;
  const std::vector<Row> rows = table_rows(doc, &sorted);
  EXPECT_EQ(sorted, "s");
  // S: 1.25, 1.26, 1.27, 1.30 (two: by serial), 1.35; unreadable last.
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"set-0001", "set-0003", "set-0005", "set-0000",
                                                 "set-0007", "set-0002", "set-0004", "set-0006"}));
  ASSERT_GE(rows.size(), 2u);
  ASSERT_GE(rows[1].cells.size(), 7u);
  EXPECT_EQ(rows[1].cells[4], "1.260000");
  EXPECT_EQ(rows[1].cells[6], "68.26%");
  EXPECT_EQ(rows[1].tree_class, "tree open");
  EXPECT_EQ(rows[0].tree_class, "tree");

  // Descending D: the rows with a D first, the largest first.
  const std::string by_d = picture_test::run_output(
      chromium_command(chromium, f.dir / "profile-d", "--dump-dom", url + "#sort=-d"), &status);
  ASSERT_EQ(status, 0);
  const std::vector<Row> d_rows = table_rows(picture_test::parse_html(by_d), nullptr);
  const std::vector<std::string> d_ids = ids(d_rows);
  ASSERT_GE(d_ids.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(d_ids.begin(), d_ids.begin() + 3),
            (std::vector<std::string>{"set-0002", "set-0005", "set-0003"}));

  // A screenshot of the window's size with the table and a tree on it.
  const path shot = f.dir / "shot.png";
  picture_test::run_output(
      chromium_command(chromium, f.dir / "profile-shot",
                       "--window-size=1000,800 --screenshot='" + shot.string() + "'",
                       url + "#open=0000"),
      &status);
  ASSERT_EQ(status, 0);
  const picture_test::Png png = picture_test::read_png(praxol_test::read_file(shot));
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 1000u);
  EXPECT_EQ(png.height, 800u);
  const std::size_t dark = picture_test::dark_pixels(png);
  EXPECT_GT(dark, 1000u * 800u / 100) << "a blank page?";
  EXPECT_LT(dark, 1000u * 800u / 2);
}

}  // namespace
}  // namespace praxol
