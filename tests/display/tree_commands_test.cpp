#include "display/tree_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "display/text_page.h"
#include "display/toolkit/screen.h"
#include "display/tree_layout.h"
#include "display/tree_model.h"
#include "display/tree_reader.h"
#include "platform/platform.h"

using namespace glimdar;

namespace {

// The 25-OTU ladder drawn on its 383 x 50 page, view at the top left.
class Marker : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "glimdar";
    char* argv[] = {name};
    InitScreen(1, argv);
    std::FILE* f = std::fopen(VX_FIXTURES "/display/ladder25.tre", "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ReadTreeReport(f), 0);
    std::fclose(f);
    CountSubtrees(root);
    OrderChildren(root);
    OpenPage();
    SetPageGeometry();
    RedrawTree();
  }
  void TearDown() override { FreeTree(); }
};

TEST_F(Marker, ScrollsTheMarkedCellIntoView) {
  ASSERT_EQ(pageWidth, 383);
  ASSERT_EQ(pageHeight, 50);
  // OTU 20 stands on row 39; its line ends in column 374, its name follows.
  ASSERT_EQ(static_cast<unsigned char>(CharAt(374, 39)), 0xC4);
  // Row 39 > 0 + 24: 39 - 12 = 27, but the page ends first: 50 - 25.
  // Column 374 > 79: 374 - 39 = 335, but the page ends first: 383 - 80.
  EXPECT_EQ(ShowMarker(374, 39, 0x1F, Colour::Green), 0xC4);
  uint16_t ox = 0, oy = 0;
  GetOrigin(ox, oy);
  EXPECT_EQ(ox, 303);
  EXPECT_EQ(oy, 25);
  EXPECT_EQ(plat::cell(374 - 303, 39 - 25).ch, 0x1F);
  // Bright green.
  EXPECT_EQ(plat::cell(374 - 303, 39 - 25).attr & 0x0F, 0x0A);
  EXPECT_EQ(CharAt(374, 39), static_cast<char>(0xC4));  // the page keeps its cell

  // Back to the left: below column 39 and row 12 the origin goes to 0.
  ShowMarker(20, 5, 0x10, Colour::Red);
  GetOrigin(ox, oy);
  EXPECT_EQ(ox, 0);
  EXPECT_EQ(oy, 0);
  // Further right but not past the page end: 200 - 39 and 30 - 12.
  ShowMarker(200, 30, 0x10, Colour::Red);
  GetOrigin(ox, oy);
  EXPECT_EQ(ox, 161);
  EXPECT_EQ(oy, 18);
  // A cell already in view moves nothing.
  ShowMarker(210, 35, 0x10, Colour::Red);
  GetOrigin(ox, oy);
  EXPECT_EQ(ox, 161);
  EXPECT_EQ(oy, 18);
}

}  // namespace
