/*
 * Turns keys into calls that scroll the page or change the tree, until Exit is chosen in the menu.
 * Each pass empties the keyboard queue, waits for one key and switches on its scan code. Esc first
 * opens the command menu, which writes the chosen command's scan code over the Esc, so the same
 * pass goes on to run it. The caller prepares the tree and the page beforehand and cleans up after
 * the return.
 */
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
#include "platform/key_codes.h"

namespace glimdar {

namespace {

// Commands are known by the scan code of their letter key, so the menu and
// the direct keys share one dispatch.
using plat::scans::kEsc;
constexpr uint8_t kMoveRoot = plat::scans::kR, kSwap = plat::scans::kS, kSave = plat::scans::kA,
                  kReload = plat::scans::kT;
using plat::scans::kDown, plat::scans::kLeft, plat::scans::kRight, plat::scans::kUp;
using plat::scans::kEnd, plat::scans::kHome, plat::scans::kPgDn, plat::scans::kPgUp;

const std::vector<std::string> kMenuItems = {
    " move Root        ", " Swap branches    ", " sAve tree        ",
    " change Tree data ", " Exit program     ",
};

enum class MenuChoice { Command, Exit, None };

// Opens the command menu; a chosen command leaves its scan code in scan.
MenuChoice RunCommandMenu(uint8_t& scan) {
  // Paired with RestoreScreen below, which every path reaches before the caller runs the command,
  // so the restore cannot cover what the command draws.
  SaveScreen();
  // Both cases of each letter end the menu. The set outlives this call, so it is emptied again
  // right after the popup.
  for (char c : std::string("AERSTaerst")) menuExitKeys.set(static_cast<uint8_t>(c));
  const int16_t result = PopupMenu(kMenuItems, 18, 18, 12, 2, 5, 1, 1);
  menuExitKeys.reset();
  static const uint8_t kByItem[] = {kMoveRoot, kSwap, kSave, kReload};
  MenuChoice choice = MenuChoice::None;
  // Results count from 1 and kByItem from 0: result 2, Swap branches, takes kByItem[1]. The table
  // must keep the order of kMenuItems.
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
    // When the menu ends without a choice, scan is still kEsc, which matches no case below, and
    // the loop goes round.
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
        // Puts the page's last cell in the bottom right corner of an 80 by 25 view: a page of 200
        // by 60 scrolls to 120, 35. A smaller page would give a negative number that wraps in the
        // cast, hence the floor of 0.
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
