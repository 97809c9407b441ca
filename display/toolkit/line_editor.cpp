/*
 * Edits a copy of the text in a one-row window at the cursor and redraws the row after each
 * change. The copy goes back into the caller's string only on Enter. editInsertMode outlives the
 * call, so the next field opens in the mode last used.
 */
#include "display/toolkit/line_editor.h"

#include <algorithm>

#include "display/key_input.h"
#include "display/toolkit/screen.h"
#include "platform/key_codes.h"

namespace glimdar {

bool editInsertMode = true;

namespace {

using plat::scans::kBackspace, plat::scans::kDel, plat::scans::kEnter, plat::scans::kEsc,
    plat::scans::kF1, plat::scans::kIns, plat::scans::kLeft, plat::scans::kRight;
constexpr size_t kWorkSize = 81;

void Show(const std::string& text, size_t pos) {
  screenOps.ClearWindow();
  WriteAt(0, 0, text);
  GotoXY(static_cast<int16_t>(pos), 0);
}

void ShowMode() {
  screenOps.SetCursorType(editInsertMode ? 1 : 0);
}

}  // namespace

uint8_t EditLine(std::string& s, uint16_t capacity) {
  PushAttribute();
  SaveCursor();
  PushWindow();
  const size_t field = std::clamp<size_t>(capacity, 1, kWorkSize - 1);
  int16_t col = 0, row = 0;
  GetCursor(col, row);
  SetWindow(col, row, static_cast<int16_t>(col + field - 1), row);
  // Text beyond the field is not shown, and is dropped if Enter is pressed.
  std::string work = s.substr(0, field);
  // pos stays between 0 and field - 1 and does not pass the end of work: a full field of 12 opens
  // with the cursor on its last character, at 11.
  size_t pos = std::min(work.size(), field - 1);
  ShowMode();
  Show(work, pos);

  uint8_t scan = 0;
  for (bool done = false; !done;) {
    const KeyPress key = ReadKey();
    scan = key.scan;
    switch (key.scan) {
      case kIns:
        editInsertMode = !editInsertMode;
        ShowMode();
        break;
      case kDel:
        if (pos < work.size()) work.erase(pos, 1);
        Show(work, pos);
        break;
      case kBackspace:
        if (pos > 0) {
          work.erase(--pos, 1);
          Show(work, pos);
        }
        break;
      case kLeft:
        if (pos > 0) GotoXY(static_cast<int16_t>(--pos), 0);
        break;
      case kRight:
        if (pos < work.size() && pos + 1 < field) GotoXY(static_cast<int16_t>(++pos), 0);
        break;
      case kEnter:
        s = work;
        done = true;
        break;
      case kEsc:
      case kF1:
        done = true;
        break;
      default:
        if (key.ch < 32 || key.ch > 126) break;
        if (editInsertMode) {
          // A full field refuses the character and the position stays.
          if (work.size() >= field) {
            Beep(1);
            break;
          }
          work.insert(pos, 1, static_cast<char>(key.ch));
        } else if (pos < work.size()) {
          work[pos] = static_cast<char>(key.ch);
        } else {
          // pos is at the end of work and below field here, so work cannot outgrow the field.
          work.push_back(static_cast<char>(key.ch));
        }
        // On the last cell the cursor stays put, so in overtype mode further characters replace
        // that one.
        if (pos + 1 < field) ++pos;
        Show(work, pos);
        break;
    }
  }
  PopWindow();
  RestoreCursor();
  PopAttribute();
  return scan;
}

}  // namespace glimdar
