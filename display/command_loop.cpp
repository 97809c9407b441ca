#include "display/command_loop.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "display/key_input.h"
#include "display/text_page.h"
#include "display/toolkit/popup_menu.h"
#include "display/toolkit/screen.h"
#include "display/tree_commands.h"
#include "display/tree_layout.h"
#include "display/tree_picture_save.h"

namespace glimdar {

namespace {

// Commands are known by the scan code of their letter key, so the menu and
// the direct keys share one dispatch.
constexpr uint8_t kEsc = 0x01;
constexpr uint8_t kMoveRoot = 0x13, kSwap = 0x1F, kSave = 0x1E, kReload = 0x14;
constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;
constexpr uint8_t kPgUp = 0x49, kPgDn = 0x51, kHome = 0x47, kEnd = 0x4F;

const std::vector<std::string> kMenuItems = {
    " move Root        ", " Swap branches    ", " sAve tree        ",
    " change Tree data ", " Exit program     ",
};

enum class MenuChoice { Command, Exit, None };

// Opens the command menu; a chosen command leaves its scan code in scan.
MenuChoice RunCommandMenu(uint8_t& scan) {
  SaveScreen();
  for (char c : std::string("AERSTaerst")) menuExitKeys.set(static_cast<uint8_t>(c));
  const int16_t result = PopupMenu(kMenuItems, 18, 18, 12, 2, 5, 1, 1);
  menuExitKeys.reset();
  static const uint8_t kByItem[] = {kMoveRoot, kSwap, kSave, kReload};
  MenuChoice choice = MenuChoice::None;
  if (result >= 1 && result <= 4) {
    scan = kByItem[result - 1];
    choice = MenuChoice::Command;
  } else if (result == 5) {
    choice = MenuChoice::Exit;
  } else {
    switch (std::toupper(menuLastKey)) {
      case 'R':
        scan = kMoveRoot;
        choice = MenuChoice::Command;
        break;
      case 'S':
        scan = kSwap;
        choice = MenuChoice::Command;
        break;
      case 'A':
        scan = kSave;
        choice = MenuChoice::Command;
        break;
      case 'T':
        scan = kReload;
        choice = MenuChoice::Command;
        break;
      case 'E':
        choice = MenuChoice::Exit;
        break;
      default:
        break;  // Esc: the tree stays as it was
    }
  }
  RestoreScreen();
  return choice;
}

}  // namespace

void CommandLoop() {
  for (;;) {
    // Keys typed while a redraw ran are dropped, not executed.
    DiscardTypeAhead();
    uint8_t scan = ReadKey().scan;
    const bool shift = ShiftHeld(ShiftKey::LeftShift) || ShiftHeld(ShiftKey::RightShift);
    const uint16_t across = shift ? 40 : 1;
    const uint16_t down = shift ? 15 : 1;
    if (scan == kEsc && RunCommandMenu(scan) == MenuChoice::Exit) return;
    switch (scan) {
      case kUp:
        ScrollUp(down);
        break;
      case kDown:
        ScrollDown(down);
        break;
      case kLeft:
        ScrollLeft(across);
        break;
      case kRight:
        ScrollRight(across);
        break;
      case kPgUp:
        ScrollUp(15);
        break;
      case kPgDn:
        ScrollDown(15);
        break;
      case kHome:
        ScrollTo(0, 0);
        break;
      case kEnd:
        ScrollTo(static_cast<uint16_t>(std::max(0, pageWidth - 80)),
                 static_cast<uint16_t>(std::max(0, pageHeight - 25)));
        break;
      case kMoveRoot:
        MoveRoot();
        break;
      case kSwap:
        SwapBranches();
        break;
      case kSave:
        SaveTreePicture();
        break;
      case kReload:
        ReloadTreeData();
        break;
      default:
        break;
    }
  }
}

}  // namespace glimdar
