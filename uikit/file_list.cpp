/*
 * Shows a framed list of the current directory and lets the user walk through directories and
 * drives until a file is chosen or the list is left. filelist runs the loop: list_directory
 * gathers, sorts and draws the names, Keyboard_Mouse turns keys and clicks into codes, and the
 * switch moves the bar or asks for a new listing. Buffers, layout and bar position are file-level
 * variables, so only one list can be open at a time. Browsing changes the current directory and
 * drive, and filelist puts them back at the end. dirtab1 wraps this for callers that want one
 * path.
 */
#include "uikit/file_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/key_codes.h"
#include "platform/platform.h"
#include "uikit/answers.h"
#include "uikit/file_list_layout.h"
#include "uikit/input.h"
#include "uikit/kit_cells.h"
#include "uikit/kit_memory.h"
#include "uikit/menu.h"
#include "uikit/screen_frame.h"

namespace kit {

namespace {

constexpr int X = 2, Y = 2;  // the list's origin; the frame starts a row above
constexpr int kRowCells = 13;
// Thirteen cells of name and two of gap.
constexpr int kColumnStep = 15;
constexpr int kMaxRows = 22;
constexpr int kMaxColumns = 5;
constexpr char kDirMarker = 7;

using plat::chars::kEnter, plat::chars::kEsc;
using plat::scans::kDown, plat::scans::kEnd, plat::scans::kHome, plat::scans::kLeft,
    plat::scans::kPgDn, plat::scans::kPgUp, plat::scans::kRight, plat::scans::kUp;
// The letters D and d open the drive menu; a click on the Drive label returns the first of them.
constexpr int kDriveKey = 68, kDriveLetter = 100;

int Number_of_Files = 0;
int Columns = 1;
int Heigth = 1;
int First_Item = 0;
int Bright_Item = 0;
int Ex_Bright_Item = 1;

// Mouse click states, kept for the whole run.
int if_ESC = 0;
// 2 means no press is pending, 1 that entry EX_i was pressed, and 0 that the button was also
// released over it, so the next left press there chooses it.
int FOR_ENTER = 2;
int EX_i = -1;

// pointer, mark and What_You_See share one index: the sorted name inside Buffer, '2' for a
// directory or '0' for a file, and the kRowCells cells to draw.
char** pointer = nullptr;
char* mark = nullptr;
plat::Cell* What_You_See = nullptr;
plat::Cell* Save_Environment = nullptr;
int save_x1 = 0, save_y1 = 0;

std::string Save_Directory_Name;
// Where filelist returns at the end; Save_Drive is only the drive in use when the drive menu
// opens.
int Current_Drive = 0;
int Save_Drive = 0;

char drives[10][5];
int Drive_Number = 0;
int FLOPPY = 0;
MEN DriveMenu = {22, 5, 1, nullptr, {nullptr}, 1};

const char kTitle[] = "Select a file:";

bool is_dir_name(const char* name) {
  return name[0] == kDirMarker;
}

// The pointers must become null, since list_directory and restore_screen test them to see what
// exists.
void release_listing(FILE_LST* f) {
  kit_free(pointer);
  kit_free(mark);
  kit_free(What_You_See);
  kit_free(Save_Environment);
  pointer = nullptr;
  mark = nullptr;
  What_You_See = nullptr;
  Save_Environment = nullptr;
  kit_free(f->Buffer);
  kit_free(f->File_Name_Pointers);
  f->Buffer = nullptr;
  f->File_Name_Pointers = nullptr;
}

// Must run before release_listing, which frees the saved cells.
void restore_screen() {
  if (Save_Environment) put_cells(X, Y - 1, save_x1, save_y1, Save_Environment);
}

bool at_drive_root() {
  // Trailing slashes are dropped so that "/data/" and "/data" compare equal, but a lone "/" is
  // kept.
  std::string here = plat::current_dir(), root = plat::drive_root(plat::current_drive());
  while (here.size() > 1 && here.back() == '/') here.pop_back();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return here == root;
}

// Empty pieces are dropped, so "*.SET;;*.fasta" gives two masks and an empty pattern none, which
// leaves only directories in the list.
std::vector<std::string> masks_of(const std::string& pattern) {
  std::vector<std::string> masks;
  for (std::size_t at = 0; at <= pattern.size();) {
    std::size_t end = pattern.find(';', at);
    if (end == std::string::npos) end = pattern.size();
    if (end > at) masks.push_back(pattern.substr(at, end - at));
    at = end + 1;
  }
  return masks;
}

// Files matching the pattern, then the sub-directories ("." never, ".." except
// at a drive's root, where it would lead off the drive).
std::vector<std::string> collect_names(const std::string& pattern) {
  std::vector<std::string> names;
  const std::string here = plat::current_dir();
  // Several masks list each file once, whichever of them it matches.
  for (const auto& e : plat::list_dir(here, "*.*")) {
    if (e.is_dir) continue;
    for (const std::string& mask : masks_of(pattern))
      if (plat::wildcard_match(mask, e.name)) {
        names.push_back(e.name);
        break;
      }
  }
  const bool root = at_drive_root();
  // Directories are not held against the masks, or "*.SET" would leave no way into other folders.
  for (const auto& e : plat::list_dir(here, "*.*")) {
    if (!e.is_dir || e.name == ".") continue;
    if (e.name == ".." && root) continue;
    names.push_back(std::string(1, kDirMarker) + e.name);
  }
  return names;
}

// Only the characters are taken from cells; the colour comes in at drawing time, so the stored
// rows need no change when the bar moves.
void put_row(int col, int row, const plat::Cell* cells, uint8_t attr) {
  plat::Cell line[kRowCells];
  for (int i = 0; i < kRowCells; ++i) line[i] = {cells[i].ch, attr};
  put_cells(col, row, col + kRowCells - 1, row, line);
}

void put_char(int col, int row, uint8_t ch, uint8_t attr) {
  const plat::Cell c{ch, attr};
  put_cells(col, row, col, row, &c);
}

uint8_t entry_attr(int i) {
  const bool dir = mark[i] == '2';
  if (i == Bright_Item) return dir ? COLORS[pal::kPickerDirectoryBar] : COLORS[pal::kPickerFileBar];
  return dir ? COLORS[pal::kPickerDirectory] : COLORS[pal::kPickerText];
}

void spit_the_picture() {
  const int N = Number_of_Files;
  // Only the five-column layout can hold more entries than it shows. The page then moves just far
  // enough to include the bar: with 110 entries on a page and First_Item 0, bar 110 makes
  // First_Item 1.
  if (Columns == kMaxColumns) {
    if (Bright_Item > First_Item + kMaxColumns * Heigth - 1)
      First_Item = Bright_Item - kMaxColumns * Heigth + 1;
    if (Bright_Item < First_Item) First_Item = Bright_Item;
  }
  for (int k = 0; k < Columns; ++k) {
    // Entries run down each column, so with 22 rows the second column starts 22 entries after the
    // first.
    const int base = First_Item + k * Heigth;
    if (base >= N) break;
    const int col = X + 3 + kColumnStep * k;
    for (int j = 0; j < Heigth; ++j) {
      const int i = base + j;
      if (i < N) {
        put_row(col, Y + j, What_You_See + i * kRowCells, entry_attr(i));
      } else {
        plat::Cell blank[kRowCells];
        put_row(col, Y + j, blank, COLORS[pal::kPickerText]);
      }
    }
  }
  // The frame's edges show an arrow while entries lie above or below the page, and the plain edge
  // character otherwise.
  if (Columns == kMaxColumns) {
    const bool up = First_Item > 0;
    const bool down = First_Item + kMaxColumns * Heigth < N;
    put_char(X + 9, Y - 1, up ? 0x18 : 0xC4,
             up ? COLORS[pal::kPickerMarked] : COLORS[pal::kPickerText]);
    put_char(X + kColumnStep * Columns - 6, Y + Heigth, down ? 0x19 : 0xC4,
             down ? COLORS[pal::kPickerMarked] : COLORS[pal::kPickerText]);
  }
  Ex_Bright_Item = Bright_Item;
}

// Layout, saved screen and frame with its title and label. False: no memory.
bool calculate_type_of_presentation() {
  const PickerLayout lay = picker_layout(Number_of_Files);
  Columns = lay.Columns;
  Heigth = lay.Heigth;
  // Five columns would give 2 + 75 + 5 = 82, so the saved area stops at column 80.
  save_x1 = std::min(80, X + kColumnStep * Columns + 5);
  save_y1 = Y + Heigth + 1;
  Save_Environment = static_cast<plat::Cell*>(
      kit_alloc(sizeof(plat::Cell) * rect_cells(X, Y - 1, save_x1, save_y1)));
  if (!Save_Environment) return false;
  // The screen is saved before the frame is drawn; the other way round, restore_screen would bring
  // the frame back.
  get_cells(X, Y - 1, save_x1, save_y1, Save_Environment);

  // TextScreen gets no colour argument, so the box colour is swapped for the call and put back
  // before a failure returns.
  const uint8_t saved0 = COLORS[pal::kBoxText];
  COLORS[pal::kBoxText] = COLORS[pal::kPickerText];
  const int failed = TextScreen(X, Y - 1, X + kColumnStep * Columns + 3, Y + Heigth,
                                Number_of_Files ? " " : "    Empty !!! ");
  COLORS[pal::kBoxText] = saved0;
  if (failed) return false;

  plat::Cell title[14];
  for (int i = 0; i < 14; ++i)
    title[i] = {static_cast<uint8_t>(kTitle[i]), COLORS[pal::kPickerText]};
  // With one column the frame spans 2 to 20 and the title 4 to 17.
  const int tx = (kColumnStep * Columns - 8) / 2 + X - 1;
  put_cells(tx, Y - 1, tx + 13, Y - 1, title);

  // get_index finds these words by position, Drive at X + 1 to X + 7 and Esc at X + 8 to X + 14,
  // so text and hit areas must move together.
  const uint8_t label_text[14] = {0xC4, 'D',  'r',  'i', 'v', 'e', 0xC4,
                                  0xC4, 0xC4, 0xC4, 'E', 's', 'c', 0xC4};
  plat::Cell label[14];
  for (int i = 0; i < 14; ++i) {
    const bool bright = i == 1 || (i >= 10 && i <= 12);
    label[i] = {label_text[i], bright ? COLORS[pal::kPickerMarked] : COLORS[pal::kPickerText]};
  }
  put_cells(X + 2, Y + Heigth, X + 15, Y + Heigth, label);
  return true;
}

// One listing of the current directory. False: memory was refused.
bool list_directory(FILE_LST* f, const std::string& pattern) {
  const std::vector<std::string> names = collect_names(pattern);
  const int N = static_cast<int>(names.size());
  std::size_t bytes = 100;
  for (const auto& s : names) bytes += s.size() + 1;

  const std::size_t slots = static_cast<std::size_t>(std::max(N, 1));
  // Each allocation is tried only if the one before it succeeded, so the test of mark covers all
  // five. This needs the pointers to be null on entry. After a failure, what was obtained stays in
  // them for filelist to deal with.
  What_You_See = static_cast<plat::Cell*>(kit_alloc(sizeof(plat::Cell) * kRowCells * slots));
  if (What_You_See) f->File_Name_Pointers = static_cast<char**>(kit_alloc(sizeof(char*) * (N + 1)));
  if (f->File_Name_Pointers) pointer = static_cast<char**>(kit_alloc(sizeof(char*) * (N + 1)));
  if (pointer) f->Buffer = static_cast<char*>(kit_alloc(bytes));
  if (f->Buffer) mark = static_cast<char*>(kit_alloc(N + 1));
  if (!mark) return false;

  char* p = f->Buffer;
  for (int i = 0; i < N; ++i) {
    pointer[i] = p;
    std::memcpy(p, names[i].c_str(), names[i].size() + 1);
    p += names[i].size() + 1;
  }
  Number_of_Files = N;
  if (!calculate_type_of_presentation()) return false;

  // Sorting moves only the pointers, not the names in Buffer. mark and the rows are filled
  // afterwards, or their indexes would not match.
  std::stable_sort(pointer, pointer + N, picker_before);
  for (int i = 0; i < N; ++i) {
    mark[i] = is_dir_name(pointer[i]) ? '2' : '0';
    const std::string row = picker_row_text(pointer[i]);
    for (int c = 0; c < kRowCells; ++c)
      What_You_See[i * kRowCells + c] = {static_cast<uint8_t>(row[c]), 0};
  }
  f->Number_of_Marked_Files = 0;
  Ex_Bright_Item = 1;
  // A bar position from the last listing could lie past the end of this one.
  Bright_Item = 0;
  First_Item = 0;
  spit_the_picture();
  return true;
}

enum class Area { Nothing, Cancel, Drive, Entry };

// What lies under the pointer (1-based c, r); an entry area gives its index,
// and the scroll areas stand for the entry they would bring into view.
Area get_index(int c, int r, int* index) {
  const int N = Number_of_Files;
  const int bottom = Y + Heigth;
  if (r == bottom && c >= X + 8 && c <= X + 14) return Area::Cancel;
  if (r == bottom && c >= X + 1 && c <= X + 7) return Area::Drive;
  // The first entry after the page. Pressing the bottom edge moves the bar to it, and
  // spit_the_picture then scrolls it into view.
  const int after_page = First_Item + Columns * Heigth;
  if (r == bottom && after_page < N && c >= X + kColumnStep * (Columns - 1) + 2 &&
      c <= X + kColumnStep * Columns + 2) {
    *index = after_page;
    return Area::Entry;
  }
  if (r == Y - 1 && First_Item > 0 && c >= X + 2 && c <= X + 17) {
    *index = First_Item - 1;
    return Area::Entry;
  }
  if (r >= Y && r <= Y + Heigth - 1 && c >= X + 2 && c <= X + kColumnStep * Columns + 1) {
    // With 22 rows and First_Item 0, column 20 and row 4 give (20 - 4) / 15 = 1, so 22 + 0 + 2 =
    // entry 24.
    const int i = ((c - X - 2) / kColumnStep) * Heigth + First_Item + (r - Y);
    if (i < N) {
      *index = i;
      return Area::Entry;
    }
  }
  return Area::Nothing;
}

void move_bar(int i) {
  if (i == Bright_Item) return;
  Bright_Item = i;
  if (MouseInst) HideMouse();
  spit_the_picture();
  if (MouseInst) ShowMouse();
}

// The next command: a key's character code, or its scan code when that is 0;
// mouse presses are turned into the same codes.
int Keyboard_Mouse() {
  // The pointer is visible only while waiting; every return hides it first, so the caller can
  // draw.
  if (MouseInst) ShowMouse();
  for (;;) {
    const plat::Event ev = plat::wait_event();
    if (ev.kind == plat::EventKind::Key) {
      if (MouseInst) HideMouse();
      return ev.key.ch ? ev.key.ch : ev.key.scan;
    }
    if (ev.kind != plat::EventKind::Mouse || !MouseInst) continue;
    int i = -1;
    const Area area = get_index(ev.col + 1, ev.row + 1, &i);
    if (ev.buttons == 0) {
      // Leaving by mouse takes a press and a release over Esc, which set 1 and then 2, and one
      // more press there.
      if (area == Area::Cancel && if_ESC == 1) if_ESC = 2;
      if (FOR_ENTER == 1 && area == Area::Entry && i == EX_i) FOR_ENTER = 0;
      continue;
    }
    if (area == Area::Cancel) {
      if (if_ESC == 0) {
        if_ESC = 1;
      } else if (if_ESC == 2) {
        HideMouse();
        return kEsc;
      }
    } else if (area == Area::Drive) {
      HideMouse();
      return kDriveKey;
    } else if (area == Area::Entry && ev.buttons == 1) {
      // Press and release on entry 5, then press it again: Enter. If the second press falls on
      // entry 6, the count starts over with 6.
      if (FOR_ENTER == 0) {
        FOR_ENTER = 2;
        if (i == EX_i) {
          // Choose what was pressed, even if a key moved the bar in between.
          move_bar(i);
          HideMouse();
          return kEnter;
        }
      }
      EX_i = i;
      FOR_ENTER = 1;
      move_bar(i);
    } else if (area == Area::Entry && ev.buttons == 2) {
      move_bar(i);
    }
  }
}

void test_drive() {
  std::memset(drives, 0, sizeof drives);
  Drive_Number = 0;
  FLOPPY = 0;
  for (int d = 0; d < 26 && Drive_Number < 10; ++d) {
    if (!plat::drive_exists(d)) continue;
    if (plat::drive_is_floppy(d)) ++FLOPPY;
    // Byte 2 holds the letter that drive_menu reads back; the memset leaves a zero after it to end
    // the label.
    char* label = drives[Drive_Number++];
    label[0] = ' ';
    label[1] = kMarker;
    label[2] = static_cast<char>('A' + d);
  }
}

// 0 ready, 1 an empty diskette drive (after telling the user).
int test_FLOPPY(int d) {
  if (!plat::drive_is_floppy(d)) return 0;
  if (plat::drive_ready(d)) return 0;
  OK("Selected drive is not ready.");
  return 1;
}

// True when the listing has to be made again for a new drive.
bool drive_menu() {
  Save_Drive = plat::current_drive();
  for (int i = 0; i < 21; ++i) DriveMenu.text[i] = i < Drive_Number ? drives[i] : nullptr;
  DriveMenu.cur = 1;
  // The menu counts listed drives from 1, not letters: with A, C and D present and C in use, cur
  // becomes 2.
  for (int i = 0; i < Drive_Number; ++i)
    if (drives[i][2] - 'A' == Save_Drive) DriveMenu.cur = static_cast<int16_t>(i + 1);
  const int r = Menu(&DriveMenu);
  if (r <= 0) return false;
  const int d = drives[r - 1][2] - 'A';
  if (test_FLOPPY(d) != 0 || d == Save_Drive) return false;
  return plat::set_drive(d);
}

// Gives -1 for an empty list, which keeps the down key from moving the bar.
int last_entry() {
  return Number_of_Files - 1;
}

}  // namespace

PickerLayout picker_layout(int number_of_files) {
  const int N = number_of_files;
  // Both divisions round up: 50 entries give 3 columns of 17 rows, 88 give 4 of 22, and 89 give 5.
  const int columns = std::clamp((N + kMaxRows - 1) / kMaxRows, 1, kMaxColumns);
  if (columns == kMaxColumns) return {columns, kMaxRows};
  if (N == 0) return {1, 1};
  return {columns, (N + columns - 1) / columns};
}

bool picker_before(const char* a, const char* b) {
  static const char kUp[] = {kDirMarker, '.', '.', 0};
  const bool a_up = std::strcmp(a, kUp) == 0, b_up = std::strcmp(b, kUp) == 0;
  // Without this, a directory whose name starts with a byte below '.', such as "!old", would come
  // before "..". Two equal names give false, as the sort requires.
  if (a_up || b_up) return a_up && !b_up;
  return std::strcmp(a, b) < 0;
}

std::string picker_row_text(const char* name) {
  std::string row(name);
  if (row.size() > static_cast<std::size_t>(kRowCells)) {
    // "sequences.fasta" becomes "sequences.fa" and the mark. Only the display is cut; pointer
    // keeps the full name.
    row.resize(kRowCells - 1);
    row.push_back(static_cast<char>(kCutMark));
  }
  row.resize(kRowCells, ' ');
  return row;
}

// Overwrites Buffer and File_Name_Pointers on entry and leaves them to the caller, who releases
// them with free_filelist even after a cancel.
void filelist(FILE_LST* f) {
  if (!MouseInst) MouseInst = InitMouse();
  test_drive();
  f->Number_of_Marked_Files = 0;
  f->Buffer = nullptr;
  f->File_Name_Pointers = nullptr;
  const int old_shape = cursor(0x0E20);
  Save_Directory_Name = plat::current_dir();
  Current_Drive = plat::current_drive();

  // A pattern with a directory part lists that directory.
  std::string pattern = f->Wildcard;
  const std::size_t slash = pattern.find_last_of('/');
  bool ok = true;
  if (slash != std::string::npos) {
    ok = plat::change_dir(slash == 0 ? "/" : pattern.substr(0, slash));
    pattern.erase(0, slash + 1);
  }
  if (ok) ok = list_directory(f, pattern);

  bool done = !ok;
  while (!done) {
    const int N = Number_of_Files;
    const int page = Heigth * Columns;
    const int code = Keyboard_Mouse();
    bool relist = false;
    switch (code) {
      case kEnter:
        if (N == 0) break;  // nothing to choose
        if (mark[Bright_Item] == '2') {
          // The + 1 steps over the directory marker.
          plat::change_dir(pointer[Bright_Item] + 1);
          relist = true;
        } else {
          f->Number_of_Marked_Files = 1;
          f->File_Name_Pointers[0] = pointer[Bright_Item];
          // Taken now, because the starting directory is restored before filelist returns.
          f->Path = plat::current_dir();
          f->Drive = static_cast<int16_t>(plat::current_drive());
          done = true;
        }
        break;
      case kEsc:
        f->Number_of_Marked_Files = 0;
        done = true;
        break;
      case kHome:
        First_Item = 0;
        Bright_Item = 0;
        break;
      case kEnd:
        // spit_the_picture corrects this: with 150 entries the bar goes to 149 and First_Item to
        // 40.
        First_Item = 0;
        if (N > 0) Bright_Item = last_entry();
        break;
      case kUp:
        if (Bright_Item > 0) --Bright_Item;
        break;
      case kDown:
        if (Bright_Item < last_entry()) ++Bright_Item;
        break;
      case kLeft:
        // Left and right go one column over and stay within the visible page; they do not scroll.
        if (Bright_Item - Heigth >= First_Item) Bright_Item -= Heigth;
        break;
      case kRight:
        if (Bright_Item + Heigth < N && Bright_Item + Heigth < First_Item + page)
          Bright_Item += Heigth;
        break;
      case kPgUp:
        if (First_Item >= page) {
          First_Item -= page;
          Bright_Item -= page;
        } else {
          First_Item = 0;
          Bright_Item = std::max(0, Bright_Item - page);
        }
        break;
      case kPgDn:
        if (N == 0) break;
        // A whole page is turned only if the next one is full. Otherwise the bar goes to the last
        // entry: with 150 entries First_Item becomes 39, and drawing moves it on to 40.
        if (First_Item + 2 * page - 1 <= last_entry()) {
          First_Item += page;
          Bright_Item += page;
        } else {
          Bright_Item = last_entry();
          if (N > page) First_Item = N - page - 1;
        }
        break;
      case kDriveKey:
      case kDriveLetter:
        relist = drive_menu();
        break;
      default:
        break;
    }
    if (done) break;
    if (relist) {
      // The old frame goes first, since the new listing may need another size and saves the screen
      // beneath it again.
      restore_screen();
      release_listing(f);
      if (!list_directory(f, pattern)) {
        f->Number_of_Marked_Files = 0;
        break;
      }
    } else if (N > 0) {
      spit_the_picture();
    }
  }

  // Reached after a choice, a cancel and a failure alike.
  plat::set_drive(Current_Drive);
  plat::change_dir(Save_Directory_Name);
  restore_screen();
  // What the caller owns stays; the rest of the working memory goes.
  char* buffer = f->Buffer;
  char** chosen = f->File_Name_Pointers;
  // Nulled for the call, so that release_listing does not free them; the chosen name points into
  // Buffer, so both must survive.
  f->Buffer = nullptr;
  f->File_Name_Pointers = nullptr;
  release_listing(f);
  f->Buffer = buffer;
  f->File_Name_Pointers = chosen;
  cursor(old_shape);
}

// The chosen name goes with Buffer, so callers must copy it first, as dirtab1 does.
void free_filelist(FILE_LST* STR) {
  kit_free(STR->File_Name_Pointers);
  kit_free(STR->Buffer);
  STR->File_Name_Pointers = nullptr;
  STR->Buffer = nullptr;
  if (STR->Number_of_Marked_Files) STR->Path.clear();
  STR->Number_of_Marked_Files = 0;
}

void dirtab1(std::string& string) {
  if (const Answers* a = answers()) {
    a->pick(string);
    return;
  }
  COLORS = POLYCOLORS;
  FILE_LST f;
  f.Wildcard = string;
  filelist(&f);
  if (f.Number_of_Marked_Files && f.File_Name_Pointers && f.File_Name_Pointers[0]) {
    string = f.Path;
    // At the root Path already ends in a slash: "/" gives "/a.SET", while "/data" gives
    // "/data/a.SET".
    if (string.empty() || string.back() != '/') string.push_back('/');
    string.append(f.File_Name_Pointers[0]);
  } else {
    string.clear();
  }
  free_filelist(&f);
}

}  // namespace kit
