// The one layer between the package and the host: the 80 x 25 text screen,
// keyboard and mouse, files and drives, starting programs, bell and clock.
// Two back ends: a real terminal (ncursesw) and headless key scripts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

constexpr int kCols = 80;
constexpr int kRows = 25;

// Character (code page 437) then attribute: low nibble foreground (bit 3
// bright), bits 4-6 background, bit 7 blink.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

// ---- life cycle ----------------------------------------------------------

// Takes the platform options (--keys=, --screen=, --screen-attrs,
// --no-mouse, --drive=X:DIR, --child-keys=) out of argv wherever they stand
// (the other arguments keep their order) and starts the back end. Ends the
// process with status 2, a message on stderr, when stdin is no terminal and
// there is no key script, or when the key script cannot be read or parsed.
void init(int& argc, char** argv);

// exit(status). On every way out (this, exit(), a return from main) the
// terminal is restored and, with --screen, the snapshot "exit S" written.
[[noreturn]] void exit_program(int status);

bool headless();

// Command-line runs: SIGINT, SIGTERM and SIGHUP only raise a flag that long
// work polls between its units, so a file being written is finished first.
void catch_interrupts();
int interrupt_signal();  // the signal caught, 0 while none has come
bool stderr_is_terminal();

// For unit tests of code above the layer: run headless on this script text
// (the grammar of --keys files) instead of a terminal. False on a fault in
// the script. Snapshots are written only when --screen was given to init.
// As in a headless run, waiting on a used-up script ends the process (3).
bool init_script(const std::string& script_text);

// For tests that run many cases in one process: the layer back to its state
// before init (options, script, cursor, keys, mouse, drives, screen cells,
// the worker threads).
// Nothing is done while a terminal is in use.
void reset_for_tests();

// ---- screen --------------------------------------------------------------

// The video memory: kRows rows of kCols cells, row-major. Writers that poke
// cells directly call touch() afterwards so the terminal is repainted soon.
Cell* screen();
Cell& cell(int col, int row);  // 0-based; off the screen: a scratch cell
void touch();                  // cells changed; paint at most every 50 ms
void flush();                  // paint now

// 3 on a colour terminal, 7 when colours cannot be shown (fewer than 8
// colours, or NO_COLOR set). Headless: 3, or 7 with NO_COLOR.
int video_mode();

// Cursor, 0-based cell. Shape: start/end scan lines; start >= 0x20 hides it.
void set_cursor(int col, int row);
int cursor_col();
int cursor_row();
void set_cursor_shape(uint8_t start, uint8_t end);
uint8_t cursor_shape_start();
uint8_t cursor_shape_end();

// Console text at the cursor in the current attribute; '\n' moves to the
// start of the next row, the screen scrolls at the bottom.
void set_text_attr(uint8_t attr);
uint8_t text_attr();
void console_write(std::string_view text);
void console_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void clear_screen();  // whole screen in the text attribute, cursor home
// Reads a line typed at the cursor with echo; Enter ends it (the cursor goes
// to the next row), Bksp edits, Esc drops what was typed.
std::string console_read_line(int max_len);

// Rectangle copies, 0-based inclusive corners; buffer is row by row.
void read_rect(int left, int top, int right, int bottom, std::vector<Cell>& out);
void write_rect(int left, int top, int right, int bottom, const std::vector<Cell>& in);

// ---- keyboard and mouse --------------------------------------------------

// Shift-flag byte bits.
constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08;

struct Key {
  uint8_t ch = 0;    // 0 for an extended key
  uint8_t scan = 0;  // PC scan code
};

enum class EventKind { Key, Mouse, Chord };

struct Event {
  EventKind kind = EventKind::Key;
  Key key;               // Key
  uint8_t buttons = 0;   // Mouse: bit 0 left, 1 right, 2 middle (after event)
  int col = 0, row = 0;  // Mouse: pointer cell, 0-based
};

// Blocks without using the processor until a key, a mouse change or move, or
// the four-shift chord arrives. Paints first. Headless: the next script item;
// when the script is used up, final snapshot and exit status 3.
Event wait_event();

// Non-blocking: is a key waiting? Drops mouse events (and a chord, which is
// kept for shift_flags) ahead of keys. Headless: only keys the script marks
// as typed ahead ('!') are ever seen waiting.
bool key_waiting();
// Whether a key_waiting() now could see anything or write a snapshot,
// without being such a test (a script's count of tests stays): headless, an
// item typed ahead at the head of the script; at a terminal, a key waiting.
// Work whose lines are written late must write them before such a test.
bool key_test_may_see();
// Waits for a key; mouse events and chords on the way are taken and dropped.
Key read_key();

// Flags of the last key read; right after a chord event all four shift bits
// are reported for exactly one call.
uint8_t shift_flags();

bool mouse_present();
// State after the last event delivered.
uint8_t mouse_buttons();
int mouse_col();
int mouse_row();
void set_mouse(int col, int row);
// Pointer visibility. A terminal shows its own pointer, so this only keeps
// the state.
void show_mouse(bool on);
void mouse_reporting(bool on);  // programs without a mouse turn it off

void beep();  // the terminal bell; nothing headless

// ---- files, directories, drives -----------------------------------------

// DOS wildcards, ignoring case: '*' any run, '?' one character or none at
// the end of the name or extension ("PRIM????.TRE" finds PRIM12.TRE), "*.*"
// every name, "X.*" also the bare X, "*." only names without a dot.
bool wildcard_match(const std::string& pattern, const std::string& name);

struct DirEntry {
  std::string name;
  bool is_dir = false;
  uint64_t size = 0;
  std::time_t mtime = 0;
};

// Entries of dir matching pattern (files and directories alike; the caller
// filters on is_dir), sorted by name. Names beginning with '.' are hidden,
// except ".."; "." is never listed, ".." not at the current drive's root.
std::vector<DirEntry> list_dir(const std::string& dir, const std::string& pattern);

// Existing file whose name differs only in case: its real path; otherwise
// the path as given (so a new file is created with the given name).
std::string resolve_path(const std::string& path);
std::FILE* open_file(const std::string& path, const char* mode);  // resolves
bool file_exists(const std::string& path);
bool remove_file(const std::string& path);
// "dir/PATTERN": deletes every matching file; returns how many.
int delete_pattern(const std::string& path_pattern);

std::string current_dir();  // host path, ends without '/' ("/" at the root)
// Relative to the current directory, case ignored; false when the directory
// does not exist or lies outside the current drive's root.
bool change_dir(const std::string& path);

// Drives: 0 = A ... 25 = Z. By default only C:, rooted at "/".
int current_drive();
// Makes the drive current and goes to its own current directory; false when
// it does not exist or is not ready.
bool set_drive(int drive);
bool drive_exists(int drive);
bool drive_is_floppy(int drive);  // A: and B:
bool drive_ready(int drive);      // its directory exists
// Bytes a user may still write in the folder of `path` (the folder itself
// when it is one); -1 when the system cannot tell.
long long free_bytes(const std::string& path);
// Tests: free_bytes gives `bytes` for every folder; -2 asks the system again.
void fake_free_bytes(long long bytes);
std::string drive_root(int drive);
std::string drive_dir(int drive);            // the drive's own current directory
int drive_of_path(const std::string& path);  // the drive whose root holds it, or -1

// ---- whole files and appended lines ----------------------------------------

// A file written whole or not at all: the bytes go to a temporary with a
// short hidden name in the same folder, which finish_file renames over the
// final name once everything is written and closed. Until then the old file
// (if any) stays as it was; a symbolic link of that name is replaced, never
// written through.
struct FileWrite {
  int fd = -1;
  std::string path;  // the final name (an existing file's case kept)
  std::string temp;
  int error = 0;  // the first errno seen
  std::string buffer;
};

// Creates the temporary. False, with *why ("Cannot write PATH: reason"), when
// it cannot be made.
bool begin_file(FileWrite& w, const std::string& path, std::string* why);
// Queues bytes; they are written in large pieces, and the first failure is
// kept for finish_file.
void write_part(FileWrite& w, std::string_view bytes);
// Writes the rest, syncs the data to the disk (when sync), closes and renames.
// On any failure the temporary is removed, the old file left alone, and *why
// names the file and the reason.
bool finish_file(FileWrite& w, std::string* why, bool sync = true);
// Removes the temporary, leaving the final name alone.
void abandon_file(FileWrite& w);
// begin_file, write_part and finish_file in one.
bool write_whole_file(const std::string& path, std::string_view bytes, std::string* why,
                      bool sync = true);

// Appends whole lines with one write, creating the file when needed. A write
// that fails half-way is taken back. False, with *why, on any failure.
bool append_lines(const std::string& path, std::string_view lines, std::string* why);

// From now on a write past the file-size limit fails (and is reported)
// instead of the signal ending the program. init does this for every
// program on the platform.
void ignore_file_size_signal();

// ---- locks -----------------------------------------------------------------

// An exclusive advisory lock on a file or folder, held until release_lock or
// the end of the process; programs started meanwhile do not inherit it.
struct Lock {
  int fd = -1;
};
// Unavailable: the place cannot be locked at all (no such file, a file
// system without locks); callers go on without the lock then.
enum class LockState { Taken, Busy, Unavailable };
LockState take_lock(Lock& lock, const std::string& path);
void release_lock(Lock& lock);
// The same file or folder under two names.
bool same_file(const std::string& a, const std::string& b);

// ---- programs ------------------------------------------------------------

std::string program_dir();  // directory of the running executable

// Finds NAME.exe or NAME (".exe" stripped and tried too) beside the running
// program, then in the current directory, then on PATH. Empty if not found.
std::string find_program(const std::string& name);

// Runs a program of the package without a shell, terminal handed over and
// taken back. Headless, the child runs headless too: --keys=<--child-keys
// script, or an empty one>, the same --screen file and the other platform
// options are appended to args. Returns the exit status (128 + signal when
// killed); -1 when the program was not found or could not be run ("Bad
// command or file name", or "Cannot run PATH: reason", has been shown by
// then). The mouse buttons count as up afterwards: the child took their
// changes. SIGTERM or SIGHUP meanwhile is passed to the child; once it has
// ended, the process ends by that signal, the terminal restored.
int run_program(const std::string& name, const std::vector<std::string>& args);

// The same for an ordinary command-line program (the converter invert): it
// gets exactly args, never platform options.
int run_command(const std::string& name, const std::vector<std::string>& args);
// The same, with what the program writes on stderr caught in *err_text
// (cleared first; its first 64 KiB) instead of reaching the terminal behind
// the screen, where nobody could read it.
int run_command(const std::string& name, const std::vector<std::string>& args,
                std::string* err_text);

// ---- threads ---------------------------------------------------------------

// Runs start() with the signal of the screen painter's timer blocked, so the
// threads it starts inherit the block: the painter must only ever interrupt
// the thread that owns the screen.
void without_timer_signal(const std::function<void()>& start);

// ---- time ------------------------------------------------------------------

std::time_t now();

}  // namespace plat
