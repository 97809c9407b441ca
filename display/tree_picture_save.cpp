/*
 * Saves the page to a file as strips placed one below the other, and replaces the current tree
 * with one from another report.
 */
#include "display/tree_picture_save.h"

#include <algorithm>

#include "display/text_page.h"
#include "display/toolkit/notice_box.h"
#include "display/toolkit/screen.h"
#include "display/tree_layout.h"
#include "display/tree_model.h"
#include "display/tree_reader.h"
#include "platform/platform.h"

namespace glimdar {

bool SavePageInStrips(const std::string& fileName, std::string* why) {
  const uint32_t width = pageWidth;
  // A remainder gets a strip of its own: a width of 250 gives three, with columns 0 to 119, 120 to
  // 239 and 240 to 249.
  const uint32_t strips = width / kStripWidth + (width % kStripWidth != 0 ? 1 : 0);
  std::string picture;
  for (uint32_t k = 1; k <= strips; ++k) {
    const uint32_t first = (k - 1) * kStripWidth;
    const uint32_t last = std::min(k * kStripWidth, width) - 1;
    picture += PageLines(static_cast<uint16_t>(first), 0, static_cast<uint16_t>(last),
                         static_cast<uint16_t>(pageHeight - 1));
  }
  return plat::append_lines(fileName, picture, why);
}

void SaveTreePicture() {
  std::string why;
  if (!SavePageInStrips("GLIMDAR.OUT", &why)) ShowNotice({"The drawing was not saved.", why});
}

void ReloadTreeData() {
  FreeTree();
  screenOps.SetBackground(Colour::Black);
  screenOps.ClearWindow();
  ReadTreeFile();
  screenOps.SetBackground(Colour::Blue);
  WriteAt(28, 14, "  Now Preparing Display  ");
  // A new tree is always shown in the standard child order.
  CountSubtrees(root);
  OrderChildren(root);
  // The page size depends on the root's levels, so this has to wait for CountSubtrees.
  SetPageGeometry();
  RedrawTree();
}

}  // namespace glimdar
