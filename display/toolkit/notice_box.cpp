/*
 * Draws a frame whose height follows the number of lines, waits for one key and puts screen and
 * colours back; lines after the third are dropped.
 */
#include "display/toolkit/notice_box.h"

#include <algorithm>

#include "display/key_input.h"
#include "display/toolkit/popup_menu.h"
#include "display/toolkit/screen.h"

namespace glimdar {

void ShowNotice(const std::vector<std::string>& lines) {
  constexpr int16_t kLeft = 8, kRight = 71, kTop = 8;
  // 60 cells: text runs from column 10 to 69 with one blank beside each edge, and a longer line
  // keeps its last 57 characters.
  constexpr size_t kRoom = kRight - kLeft - 3;
  const int16_t shown = static_cast<int16_t>(std::min<size_t>(lines.size(), 3));
  // Three lines give row 14, with a blank row above and below the text.
  const int16_t bottom = static_cast<int16_t>(kTop + shown + 3);
  PushAttribute();
  SaveScreen();
  SetForeground(menuColours.frameFg);
  SetBackground(menuColours.frameBg);
  SetIntensity(menuColours.frameIntensity);
  DrawFrame(kLeft, kTop, kRight, bottom, 1);
  WriteAt(kRight - 11, bottom, " Hit a key ");
  SetForeground(colourScreen ? Colour::Red : Colour::White);
  for (int16_t row = kTop + 1; row < bottom; ++row) ClearAt(kLeft + 1, row, kRight - kLeft - 1);
  for (int16_t i = 0; i < shown; ++i) {
    std::string text = lines[static_cast<size_t>(i)];
    if (text.size() > kRoom) text = "..." + text.substr(text.size() - (kRoom - 3));
    WriteAt(kLeft + 2, static_cast<int16_t>(kTop + 2 + i), text);
  }
  ReadKey();
  RestoreScreen();
  PopAttribute();
}

}  // namespace glimdar
