// A framed notice that stays until a key is pressed.
#pragma once

#include <string>
#include <vector>

namespace glimdar {

// Up to three lines (a longer line shows its end after a mark) in a frame in
// the middle of the screen, in the picker's colours; the screen under it
// comes back when a key has been pressed.
void ShowNotice(const std::vector<std::string>& lines);

}  // namespace glimdar
