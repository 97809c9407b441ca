// Drives one toolkit routine headless so that tests can script its keys:
//   display_toolkit_probe [platform options] OUT MODE ARGS...
// and writes what the routine returned into OUT.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/key_input.h"
#include "display/text_page.h"
#include "display/toolkit/file_picker.h"
#include "display/toolkit/file_viewer.h"
#include "display/toolkit/line_editor.h"
#include "display/toolkit/popup_menu.h"
#include "display/toolkit/screen.h"
#include "display/toolkit/start_up.h"
#include "platform/platform.h"

namespace {

using namespace glimdar;

// Opened in main before a mode runs and closed there afterwards. It is global because LogMenuKey,
// called back by the menu, gets no other way to reach it.
std::FILE* out = nullptr;

constexpr int kMenuLeft = 5, kMenuTop = 5;
// Set by RunMenu before the menu opens; LogMenuKey needs them to know how much of the screen to
// copy.
int menuRows = 0, menuCols = 0, menuWidth = 0;

// Reads n cells from the platform's screen. Cleared cells hold code 0, which is turned into a
// blank because a zero byte would cut the text short when printed with %s.
std::string ScreenText(int col, int row, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    const uint8_t ch = plat::cell(col + i, row).ch;
    s += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return s;
}

// Writes one line per call: the scan code, the item number and then the menu's rows as they stand
// on the screen, with a bar after each row.
void LogMenuKey(uint8_t scan, uint16_t item) {
  std::fprintf(out, "key %02X %u |", scan, item);
  for (int r = 0; r < menuRows; ++r)
    std::fprintf(out, "%s|", ScreenText(kMenuLeft, kMenuTop + r, menuCols * menuWidth).c_str());
  std::fprintf(out, "\n");
}

// menu N ROWS COLS WIDTH FRAME EXITKEYS [ITEMLEN]: items "I001".. in slots of
// ITEMLEN bytes (5 by default), '-' for no exit keys.
void RunMenu(char** a) {
  const int n = std::atoi(a[0]);
  menuRows = std::atoi(a[1]);
  menuCols = std::atoi(a[2]);
  menuWidth = std::atoi(a[3]);
  const int frame = std::atoi(a[4]);
  const std::string exits = a[5];
  // argv ends in a null pointer, so a[6] is null when ITEMLEN is left out. A "mono" in that place
  // belongs to main and also gives the default 5.
  const int itemLength = a[6] != nullptr && std::string(a[6]) != "mono" ? std::atoi(a[6]) : 5;
  std::string block;
  for (int i = 1; i <= n; ++i) {
    char item[16];
    std::snprintf(item, sizeof item, "I%03d", i);
    std::string slot(item);
    // Fills the slot with zero bytes, or cuts the text, to exactly itemLength bytes, so item i
    // starts at byte (i - 1) * itemLength of the block.
    slot.resize(static_cast<size_t>(itemLength), '\0');
    block += slot;
  }
  for (char k : exits)
    if (k != '-') menuExitKeys.set(static_cast<uint8_t>(k));
  // This window, the attribute and the cursor position are what the "restored" line compares with
  // after the menu has closed.
  SetWindow(1, 1, 70, 20);
  SetAttribute(0x1E);
  GotoXY(3, 4);
  const WindowBounds before = CurrentWindow();
  int16_t col0 = 0, row0 = 0;
  GetCursor(col0, row0);
  // Set before every menu call, since "restored 1" also requires that PopupMenu has put the hook
  // back to null.
  menuKeyHook = LogMenuKey;
  const int16_t res = PopupMenu(block.data(), static_cast<uint16_t>(itemLength),
                                static_cast<uint16_t>(n), static_cast<uint16_t>(menuWidth),
                                kMenuLeft, kMenuTop, static_cast<uint16_t>(menuRows),
                                static_cast<uint16_t>(menuCols), static_cast<uint8_t>(frame));
  const WindowBounds after = CurrentWindow();
  int16_t col1 = 0, row1 = 0;
  GetCursor(col1, row1);
  std::fprintf(out, "result %d last %d\n", res, menuLastKey);
  std::fprintf(out, "restored %d\n",
               before.left == after.left && before.top == after.top &&
                   before.right == after.right && before.bottom == after.bottom &&
                   CurrentAttribute() == 0x1E && col0 == col1 && row0 == row1 &&
                   menuKeyHook == nullptr);
}

// picker PATH WILDCARD
void RunPicker(char** a) {
  // The picker takes its input from these globals and leaves the final path and wildcard in them,
  // so they are set before the call and printed after it.
  pickerPath = a[0];
  pickerWildcard = a[1];
  pickerTitle = GlimdarTitleLine();
  pickerFootLine = "foot line";
  WriteAt(20, 12, "PROBE SCREEN");
  std::string result;
  FilePicker(result);
  // Reached after a choice; Esc in the list ends the program inside FilePicker with another
  // status, and these lines are then missing from OUT.
  std::fprintf(out, "chosen %s\npath %s\nwildcard %s\n", result.c_str(), pickerPath.c_str(),
               pickerWildcard.c_str());
}

// edit TEXT CAPACITY
void RunEdit(char** a) {
  std::string s = a[0];
  GotoXY(10, 5);
  const uint8_t scan = EditLine(s, static_cast<uint16_t>(std::atoi(a[1])));
  // The brackets make leading and trailing blanks of the edited text visible.
  std::fprintf(out, "text [%s] scan %02X\n", s.c_str(), scan);
}

// view FILE
void RunView(char** a) {
  WriteAt(20, 12, "PROBE SCREEN");
  ViewFile(a[0]);
  std::fprintf(out, "viewed\n");
}

// viewafter FILE: the tree's page is open and scrolled when the viewer starts.
void RunViewAfterTree(char** a) {
  OpenPage();
  SetPageSize(200, 60);
  // Within the limits for an 80 by 25 view, 200 - 80 = 120 and 60 - 25 = 35, so TREE CELL stands
  // in the view's top left corner.
  ScrollTo(100, 30);
  PutText(100, 30, "TREE CELL");
  SetPageAttribute(0x17);
  ViewFile(a[0]);
  std::fprintf(out, "page open %d attribute %02X\n", PageInfo().open, PageAttribute());
}

// keys COUNT: logs scan, character and shift state of each key, with what
// KeyWaiting said before it.
void RunKeys(char** a) {
  const int count = std::atoi(a[0]);
  for (int i = 0; i < count; ++i) {
    KeyPress peek;
    // Asked before ReadKey, which takes the key away. With no key waiting, peek is logged as 0
    // rather than read.
    const bool waiting = KeyWaiting(peek);
    const KeyPress k = ReadKey();
    std::fprintf(out, "waiting %d peek %02X key %02X %02X shift %s\n", waiting,
                 waiting ? peek.scan : 0, k.scan, k.ch, shiftState.to_string().c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Takes the platform options out of the arguments, so that argv[1] is OUT and argv[2] the mode
  // from here on.
  plat::init(argc, argv);
  if (argc < 3) return 2;
  out = std::fopen(argv[1], "w");
  if (out == nullptr) return 2;
  const std::string mode = argv[2];
  char prog[] = "glimdar";
  char mono[] = "/M";
  char* toolkitArgs[] = {prog, mono, nullptr};
  const bool wantMono = argc > 3 && std::string(argv[argc - 1]) == "mono";
  // A count of 1 hides the /M behind the program name; a count of 2 lets the toolkit see it and
  // choose monochrome.
  InitDisplayToolkit(wantMono ? 2 : 1, toolkitArgs);
  std::fprintf(out, "colour %d\n", colourScreen);
  char** rest = argv + 3;
  // The modes exclude one another. An unknown one leaves just the colour line in OUT and still
  // ends with status 0.
  if (mode == "menu") RunMenu(rest);
  if (mode == "picker") RunPicker(rest);
  if (mode == "edit") RunEdit(rest);
  if (mode == "view") RunView(rest);
  if (mode == "keys") RunKeys(rest);
  if (mode == "viewafter") RunViewAfterTree(rest);
  // Closing writes out the buffered lines before the program ends, so the test can read them.
  std::fclose(out);
  plat::exit_program(0);
}
