// The Newick twin as the viewer writes it, and the phylogram appended as
// text.
#include "praxol/tree_export.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/tree_report.h"
#include "newick/newick_writer.h"
#include "praxol/svg_writer.h"
#include "praxol_test_util.h"
#include "tests/analysis/trees_support.h"

namespace praxol {
namespace {

using praxol_test::read_file;
using praxol_test::TempDir;

const char kQuoted[] =
    "4 sequences \r\n1 Homo sapiens\r\n2 O'Brien\r\n3 Pan_troglodytes\r\n4 Gorilla\r\n"
    "  1 and   5  0.012300 \xF1 0.004500    99.38%\r\n"
    "  2 and   5  0.100000 \xF1 0.000000    0.00% (?)\r\n"
    "  3 and   6  0.250000 \xF1 0.030000    97.50% (Roughly)\r\n"
    "  4 and   6  -0.001000 \xF1 0.002000    38.30%\r\n"
    "  5 and   6  0.600000 \xF1 0.100000    99.96%\r\n"
    "Sum of branch lengths: 0.961300\r\n";

// The viewer's N key gives the analysis's twin: the same writer, fed from
// the report file.
TEST(NewickExport, TwinOfTheReportFile) {
  const Report r = parse_report(kQuoted);
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(newick_text(r),
            "(Pan_troglodytes:0.25[&se=0.03,conf=97.50],Gorilla:-0.001[&se=0.002,conf=38.30],"
            "('Homo sapiens':0.0123[&se=0.0045,conf=99.38],'O''Brien':0.1[&se=?,conf=?])"
            "99.96:0.6[&se=0.1,conf=99.96]);\n");
  const Report star = parse_report(
      "3 OTUs \n1 A\n2 B\n3 C\n  1 and   4  1.0\n  2 and   4  2.0\n  3 and   4  2.0\n");
  EXPECT_EQ(newick_text(star), "(A:1,B:2,C:2);\n");
}

// Made again from the report the analysis wrote, the twin has the bytes the
// analysis wrote beside it.
TEST(NewickExport, SameBytesAsTheAnalysisTwin) {
  const struct {
    int var_type;
    std::vector<float> le, sd;
  } kTrees[] = {
      {2, {0.0123456f, 0.5f, 1.0f, 1.0f, 3.5f}, {0.004f, 0.0f, 0.3333333f, 2.0f, 0.5f}},
      {1, {0.1f, 0.2f, -0.0001f, 1e-7f, 12345.678f}, {0.05f, 0.1f, 0.01f, 1e-8f, 1.0f}},
      {4, {0.5f, 0.5f, 1.0f, 1.0f, 3.5f}, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : kTrees) {
    fen::treetest::start_state(4);
    fen::names = {"Homo sapiens", "Pan", "O'Brien", "Pongo_abelii"};
    fen::treetest::put_branch({"1233", "2133", "3312", "3321", "4312"});
    ASSERT_EQ(fen::fix_with_whom(), 1);
    fen::topo[0] = {0, 0, 1, 1};
    fen::OnlyMatrix = 0;
    fen::DistanceType = 3;
    fen::FirstTree = 1;
    fen::NJTree = 1;
    fen::VarType = static_cast<int16_t>(c.var_type);
    fen::Le = c.le;
    fen::Sd = c.sd;
    const std::string twin = nwk::newick_text(fen::newick_tree());
    ASSERT_FALSE(twin.empty());
    const Report r = parse_report(fen::report_text());
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(newick_text(r), twin) << "VarType " << c.var_type;
  }
}

TEST(NewickExport, FilesBesideTheReportAndInTheCurrentFolder) {
  TempDir dir;
  const std::string report = (dir / "PRIM0003.tre").string();
  EXPECT_EQ(newick_path(report), (dir / "PRIM0003.nwk").string());
  EXPECT_EQ(newick_path("run.2024/PRIM0003.tre"), "run.2024/PRIM0003.nwk");
  EXPECT_EQ(svg_path("run.2024/PRIM0003.tre"), "run.2024/PRIM0003.svg");
  EXPECT_EQ(svg_path("run.2024/PRIM0003"), "run.2024/PRIM0003.svg");
  const Report r = parse_report(kQuoted);
  ASSERT_TRUE(write_newick(newick_path(report), newick_text(r)));
  EXPECT_EQ(read_file(dir / "PRIM0003.nwk"), newick_text(r));  // LF, as written
  EXPECT_FALSE(write_newick((dir / "no/such/dir/x.nwk").string(), "x;"));
}

// PRAXOL.OUT is UTF-8 with LF: the drawing's code page 437 as Unicode, a
// name's UTF-8 kept, a name byte that is no UTF-8 read as code page 437.
TEST(PictureExport, Utf8WithLineFeeds) {
  TempDir dir;
  std::string text = kQuoted;
  text.replace(text.find("Gorilla"), 7, "Na\x8Amu");       // UTF-8 e-acute
  text.replace(text.find("O'Brien"), 7, "G\xC3\xA9rard");  // code page 437 e-grave
  const Report r = parse_report(text);
  ASSERT_EQ(r.error, 0);
  const Phylogram pg = draw_phylogram(r, midpoint_root(r), 95.0);
  const std::string out = (dir / "PRAXOL.OUT").string();
  ASSERT_TRUE(append_picture(out, "first \xC3\x85", pg));
  ASSERT_TRUE(append_picture(out, "second", pg));
  const std::string file = read_file(out);
  EXPECT_EQ(file.find('\r'), std::string::npos);
  EXPECT_EQ(file.rfind("first \xC3\x85\n\n", 0), 0u);
  EXPECT_NE(file.find("\n\nsecond\n\n"), std::string::npos);
  EXPECT_NE(file.find("Gérard"), std::string::npos);
  EXPECT_NE(file.find("Naèmu"), std::string::npos);
  // Every row of the page, its characters mapped one by one.
  // Every row of the page, its drawing mapped cell by cell, the names as
  // they should read.
  for (int y = 0; y < pg.height; ++y) {
    std::string raw = pg.row_text(y);
    for (const auto& [from, mark] : {std::pair{"G\xC3\xA9rard", "\x01"}, {"Na\x8Amu", "\x02"}})
      if (raw.find(from) != std::string::npos) raw.replace(raw.find(from), strlen(from), mark);
    std::string row = praxol_test::utf8(raw);
    for (const auto& [mark, to] : {std::pair{'\x01', "Gérard"}, {'\x02', "Naèmu"}})
      if (row.find(mark) != std::string::npos) row.replace(row.find(mark), 1, to);
    EXPECT_NE(file.find("\n" + row + "\n"), std::string::npos) << row;
  }
  // A name quoted in a note: Gérard ends the longest path.
  EXPECT_NE(file.find("\n Root: midpoint of the longest path, Pan_troglodytes to Gérard ("),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("─"), std::string::npos);
  EXPECT_NE(file.find(" ± "), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 2), "\n\n");
  // A file that cannot take the picture is told with its reason, and keeps
  // what it had.
  std::string why;
  const std::string missing = (dir / "no/such/dir/PRAXOL.OUT").string();
  EXPECT_FALSE(append_picture(missing, "x", pg, &why));
  EXPECT_EQ(why, "Cannot write " + missing + ": No such file or directory");
  std::filesystem::create_symlink("/dev/full", dir / "FULL.OUT");
  EXPECT_FALSE(append_picture((dir / "FULL.OUT").string(), "x", pg, &why));
  EXPECT_NE(why.find(": No space left on device"), std::string::npos) << why;
  EXPECT_EQ(read_file(out), file);
}

}  // namespace
}  // namespace praxol
