/*
 * Turns mouse reporting off, then sets up the screen before the menu, whose colours depend on
 * colourScreen.
 */
#include "display/toolkit/start_up.h"

#include "display/toolkit/file_picker.h"
#include "display/toolkit/popup_menu.h"
#include "display/toolkit/screen.h"
#include "platform/platform.h"

namespace glimdar {

void InitDisplayToolkit(int argc, char** argv) {
  plat::mouse_reporting(false);
  InitScreen(argc, argv);
  InitPopupMenu();
  InitFilePicker();
}

}  // namespace glimdar
