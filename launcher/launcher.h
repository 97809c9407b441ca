// The launcher: one menu that starts the package's programs.
#pragma once

#include "uikit/menu.h"

namespace vornex {

extern kit::MEN Options;

// Frame, then the menu loop until Esc or Quit; ends the program.
[[noreturn]] void run_launcher();

}  // namespace vornex
