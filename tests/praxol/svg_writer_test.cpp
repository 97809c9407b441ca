// The SVG picture of a small tree worked by hand, read back as XML: tip
// order, positions to scale, bars of the standard errors, dashed weak
// branches, escaped names; then rendered by a real renderer.
#include "praxol/svg_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "picture_test_util.h"
#include "praxol_test_util.h"

namespace praxol {
namespace {

using picture_test::attr;
using picture_test::by_id;
using picture_test::num_attr;

// The text of an element, its lines joined by blanks.
std::string text_of(const xmlNode* n) {
  std::string s = picture_test::text_of(n);
  std::replace(s.begin(), s.end(), '\n', ' ');
  // No-break spaces as blanks.
  for (std::size_t at; (at = s.find("\u00A0")) != std::string::npos;) s.replace(at, 2, " ");
  return s;
}

// ((A, D)6, ((B, E)7, C)8): OTU numbers out of drawing order, a candidate
// with names that need escapes (and one byte that is no UTF-8).
const char kHandTree[] =
    "5 sequences \r\n"
    "1 A<&>\r\n"
    "2 \"B\xC3\xA9\" 'q'\r\n"
    "3 C\r\n"
    "4 D\r\n"
    "5 E\x8A\r\n"
    "  1 and   6  0.100000 \xF1 0.020000    99.96%\r\n"
    "  2 and   7  0.050000 \xF1 0.030000    90.30%\r\n"
    "  3 and   8  0.200000 \xF1 0.040000    99.96%\r\n"
    "  4 and   6  0.300000 \xF1 0.050000    99.96%\r\n"
    "  5 and   7  -0.010000 \xF1 0.020000    38.30%\r\n"
    "  6 and   8  0.150000 \xF1 0.100000    86.64%\r\n"
    "  7 and   8  0.100000 \xF1 0.020000    99.96%\r\n"
    "Distance:  Kimura's (1980) two-parameter model \r\n"
    "Sum of branch lengths: 0.890000\r\n"
    "D \xF1 sd(D) (Significance) = 0.010000 \xF1 0.010000 (68.260000%: Non-significant at 95% "
    "level!)\r\n"
    "Topological distance = 2 \r\n"
    "00011\r\n00101\r\n\r\n";

struct Drawn {
  SvgPicture pic;
  picture_test::Doc doc;
};

Drawn draw(const Report& r, const RootPlace& root, const SvgOptions& o = {}) {
  Drawn d;
  d.pic = svg_picture(r, root, "HAND0012.tre", o);
  d.doc = picture_test::parse_xml(d.pic.text);
  return d;
}

TEST(SvgPicture, HandWorkedTreeReadBackAsXml) {
  const Report r = parse_report(kHandTree);
  ASSERT_EQ(r.error, 0);
  // Longest path C to D, 0.2 + 0.15 + 0.3 = 0.65: the midpoint lies in
  // branch 6, 0.025 from node 6. Depths below it: node 6 0.025, A 0.125,
  // D 0.325, node 8 0.125, node 7 0.225, B 0.275, E 0.225 (-0.01 drawn as
  // 0), C 0.325.
  const RootPlace root = midpoint_root(r);
  Drawn d = draw(r, root);
  ASSERT_TRUE(d.doc) << d.pic.text;
  const xmlNode* svg = xmlDocGetRootElement(d.doc.get());
  EXPECT_EQ(picture_test::name_of(svg), "svg");
  EXPECT_EQ(attr(svg, "version"), "1.1");
  EXPECT_EQ(attr(svg, "width"), "85mm");
  EXPECT_EQ(attr(svg, "font-family"), "sans-serif");
  EXPECT_EQ(d.pic.text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u);
  // The view box is the size in points.
  double vb[4] = {};
  std::sscanf(attr(svg, "viewBox").c_str(), "%lf %lf %lf %lf", &vb[0], &vb[1], &vb[2], &vb[3]);
  EXPECT_NEAR(vb[2], 85.0 / 25.4 * 72.0, 0.01);
  EXPECT_NEAR(vb[3], d.pic.height_mm / 25.4 * 72.0, 0.01);
  EXPECT_FALSE(d.pic.widened);

  // Tips top to bottom: A, D, B, E, C (children by their smallest OTU).
  const std::map<int, double> depth = {{1, 0.125}, {4, 0.325}, {2, 0.275},
                                       {5, 0.225}, {3, 0.325}, {7, 0.225}};
  std::vector<std::pair<double, int>> tips;
  for (int otu = 1; otu <= 5; ++otu) {
    const xmlNode* name = by_id(d.doc, "name-" + std::to_string(otu));
    ASSERT_NE(name, nullptr) << otu;
    tips.push_back({num_attr(name, "y"), otu});
  }
  std::sort(tips.begin(), tips.end());
  std::vector<int> order;
  for (const auto& t : tips) order.push_back(t.second);
  EXPECT_EQ(order, (std::vector<int>{1, 4, 2, 5, 3}));

  // x to scale: every node's distance from the root over its depth is one
  // and the same scale.
  const xmlNode* half = by_id(d.doc, "branch-6");
  const xmlNode* other = by_id(d.doc, "branch-6-b");
  ASSERT_TRUE(half && other);
  const double x_root = num_attr(half, "x1");
  EXPECT_DOUBLE_EQ(num_attr(other, "x1"), x_root);
  const double scale = (num_attr(by_id(d.doc, "branch-4"), "x2") - x_root) / 0.325;
  ASSERT_GT(scale, 100.0);
  for (const auto& [node, want] : depth)
    EXPECT_NEAR(num_attr(by_id(d.doc, "branch-" + std::to_string(node)), "x2") - x_root,
                want * scale, 0.02)
        << "node " << node;
  EXPECT_NEAR(num_attr(half, "x2") - x_root, 0.025 * scale, 0.02);
  EXPECT_NEAR(num_attr(other, "x2") - x_root, 0.125 * scale, 0.02);

  // Bars: centred on the node, half-lengths one and 1.96 standard errors.
  const std::map<int, double> se = {{1, 0.02}, {2, 0.03}, {3, 0.04},
                                    {4, 0.05}, {5, 0.02}, {7, 0.02}};
  for (const auto& [k, s] : se) {
    const xmlNode* one = by_id(d.doc, "se-" + std::to_string(k));
    const xmlNode* wide = by_id(d.doc, "se196-" + std::to_string(k));
    ASSERT_TRUE(one && wide) << k;
    const double node_x = num_attr(by_id(d.doc, "branch-" + std::to_string(k)), "x2");
    EXPECT_NEAR((num_attr(one, "x2") - num_attr(one, "x1")) / 2, s * scale, 0.02) << k;
    EXPECT_NEAR((num_attr(one, "x2") + num_attr(one, "x1")) / 2, node_x, 0.02) << k;
    EXPECT_NEAR((num_attr(wide, "x2") - num_attr(wide, "x1")) / 2, 1.96 * s * scale, 0.02) << k;
    EXPECT_DOUBLE_EQ(num_attr(one, "y1"),
                     num_attr(by_id(d.doc, "branch-" + std::to_string(k)), "y1"));
  }
  // The root's branch is split: its standard error goes to the note.
  EXPECT_EQ(by_id(d.doc, "se-6"), nullptr);

  // Dashed: exactly the branches below 95 %: 2, 5 and both halves of 6.
  std::vector<std::string> dashed, plain;
  for (xmlNode* n : picture_test::all_elements(d.doc)) {
    const std::string id = attr(n, "id");
    if (id.rfind("branch-", 0) != 0) continue;
    (picture_test::has_attr(n, "stroke-dasharray") ? dashed : plain).push_back(id);
  }
  std::sort(dashed.begin(), dashed.end());
  std::sort(plain.begin(), plain.end());
  EXPECT_EQ(dashed, (std::vector<std::string>{"branch-2", "branch-5", "branch-6", "branch-6-b"}));
  EXPECT_EQ(plain, (std::vector<std::string>{"branch-1", "branch-3", "branch-4", "branch-7"}));

  // Names in full, escaped in the file and read back as they were; the
  // byte 0x8A of code page 437 as e-grave.
  EXPECT_EQ(text_of(by_id(d.doc, "name-1")), "A<&>");
  EXPECT_EQ(text_of(by_id(d.doc, "name-2")), "\"Bé\" 'q'");
  EXPECT_EQ(text_of(by_id(d.doc, "name-5")), "Eè");
  EXPECT_NE(d.pic.text.find(">A&lt;&amp;&gt;</text>"), std::string::npos);
  EXPECT_NE(d.pic.text.find(">&quot;Bé&quot; &apos;q&apos;</text>"), std::string::npos);

  // Confidence at the interior node 7; E's negative length marked and noted.
  EXPECT_EQ(text_of(by_id(d.doc, "conf-7")), "99.96");
  EXPECT_LT(num_attr(by_id(d.doc, "conf-7"), "x"), x_root + 0.225 * scale);
  ASSERT_NE(by_id(d.doc, "negative-5"), nullptr);
  EXPECT_EQ(text_of(by_id(d.doc, "negative-5")), "!");
  const std::string notes = text_of(by_id(d.doc, "notes"));
  EXPECT_NE(notes.find("branch 5 (Eè) -0.010000"), std::string::npos) << notes;
  EXPECT_NE(notes.find("Root branch, branch 6: 0.150000 ± 0.100000, confidence 86.64"),
            std::string::npos)
      << notes;
  EXPECT_NE(notes.find("Root: midpoint of the longest path, C to D (0.650000)"), std::string::npos)
      << notes;

  // Title: data set, kind, correction, S, D ± sD and its significance.
  const std::string title = text_of(by_id(d.doc, "title"));
  for (const char* part :
       {"HAND, report 0012: candidate tree", "Kimura's (1980) two-parameter", "S = 0.890000",
        "D = 0.010000 ± 0.010000", "68.26%, non-significant at 95%", "topological distance 2"})
    EXPECT_NE(title.find(part), std::string::npos) << part << " in " << title;

  // Scale bar: 0.1 (1, 2 or 5 times a power of ten, at most a third of
  // the deepest tip's 0.325), drawn to the same scale.
  const xmlNode* bar = nullptr;
  for (xmlNode* n : picture_test::all_elements(d.doc))
    if (attr(n, "class") == "scale") bar = n;
  ASSERT_NE(bar, nullptr);
  EXPECT_NEAR(num_attr(bar, "x2") - num_attr(bar, "x1"), 0.1 * scale, 0.02);
  EXPECT_NE(text_of(by_id(d.doc, "scale-bar")).find("0.1"), std::string::npos);
}

// A higher level dashes more, a chosen root moves the picture, support
// values join the confidence where the support job wrote them.
TEST(SvgPicture, LevelRootAndSupport) {
  const Report r = parse_report(kHandTree);
  ASSERT_EQ(r.error, 0);
  SvgOptions o;
  o.threshold = 50.0;
  o.support.assign(r.branches.size(), -1.0);
  o.support[6] = 87.0;                      // branch 7
  Drawn d = draw(r, branch_root(r, 2), o);  // the middle of C's branch
  ASSERT_TRUE(d.doc);
  EXPECT_FALSE(picture_test::has_attr(by_id(d.doc, "branch-2"), "stroke-dasharray"));
  EXPECT_TRUE(picture_test::has_attr(by_id(d.doc, "branch-5"), "stroke-dasharray"));
  EXPECT_EQ(text_of(by_id(d.doc, "conf-7")), "99.96/87");
  EXPECT_EQ(text_of(by_id(d.doc, "conf-6")), "86.64");
  EXPECT_NE(by_id(d.doc, "branch-3-b"), nullptr);
  EXPECT_NE(text_of(by_id(d.doc, "notes")).find("bootstrap support"), std::string::npos);
  EXPECT_NE(text_of(by_id(d.doc, "notes")).find("Root: middle of branch 3 (C), chosen."),
            std::string::npos);
}

// A name of 79 characters widens the picture rather than be cut; a
// report without standard errors has no bars and says so.
TEST(SvgPicture, LongNamesAndNoStandardErrors) {
  std::string text = kHandTree;
  const std::string long_name(79, 'W');
  text.replace(text.find("3 C\r\n"), 5, "3 " + long_name + "\r\n");
  const Report r = parse_report(text);
  ASSERT_EQ(r.error, 0);
  Drawn d = draw(r, midpoint_root(r));
  ASSERT_TRUE(d.doc);
  EXPECT_TRUE(d.pic.widened);
  EXPECT_GT(d.pic.width_mm, 85.0);
  const xmlNode* name = by_id(d.doc, "name-3");
  EXPECT_EQ(text_of(name), long_name);
  double vb[4] = {};
  std::sscanf(attr(xmlDocGetRootElement(d.doc.get()), "viewBox").c_str(), "%lf %lf %lf %lf", &vb[0],
              &vb[1], &vb[2], &vb[3]);
  EXPECT_LE(num_attr(name, "x") + text_width_em(long_name) * num_attr(name, "font-size"),
            vb[2] + 0.01);

  const Report bare = parse_report(
      "4 OTUs \n1 A\n2 B\n3 C\n4 D\n  1 and   5  0.5\n  2 and   5  0.5\n  3 and   6  1.0\n"
      "  4 and   6  1.0\n  5 and   6  3.5\nSum of branch lengths: 6.500000\n");
  ASSERT_EQ(bare.error, 0);
  Drawn b = draw(bare, midpoint_root(bare));
  ASSERT_TRUE(b.doc);
  for (xmlNode* n : picture_test::all_elements(b.doc)) {
    EXPECT_NE(attr(n, "class"), "se") << attr(n, "id");
    EXPECT_FALSE(picture_test::has_attr(n, "stroke-dasharray")) << attr(n, "id");
  }
  EXPECT_NE(text_of(by_id(b.doc, "notes")).find("No standard errors"), std::string::npos);
  EXPECT_NE(text_of(by_id(b.doc, "title")).find("distance matrix, S = 6.500000"),
            std::string::npos);
}

// rsvg-convert draws the picture at its size (96 pixels an inch) with
// ink on it.
TEST(SvgPicture, RenderedByRsvg) {
  REQUIRE_TOOL(rsvg, "rsvg-convert");
  praxol_test::TempDir dir;
  const Report r = parse_report(kHandTree);
  const SvgPicture pic = svg_picture(r, midpoint_root(r), "HAND0012.tre", SvgOptions{});
  praxol_test::write_file(dir / "hand.svg", pic.text);
  int status = -1;
  picture_test::run_output("'" + rsvg + "' -f png -o '" + (dir / "hand.png").string() + "' '" +
                               (dir / "hand.svg").string() + "' 2>&1",
                           &status);
  ASSERT_EQ(status, 0);
  const picture_test::Png png = picture_test::read_png(praxol_test::read_file(dir / "hand.png"));
  ASSERT_TRUE(png.ok);
  EXPECT_NEAR(png.width, pic.width_mm / 25.4 * 96.0, 1.0);
  EXPECT_NEAR(png.height, pic.height_mm / 25.4 * 96.0, 1.0);
  // Lines and letters, but mostly white paper.
  const std::size_t dark = picture_test::dark_pixels(png);
  EXPECT_GT(dark, png.width * png.height / 100);
  EXPECT_LT(dark, png.width * png.height / 2);
}

}  // namespace
}  // namespace praxol
