// State shared by the files of the platform layer; nothing outside it.
#pragma once

#include <string>
#include <vector>

#include "platform/key_script.h"
#include "platform/platform.h"

namespace plat::detail {

struct Options {
  bool keys_given = false;
  std::string keys;  // "-" for standard input
  std::string screen;
  std::string child_keys;
  bool screen_attrs = false;
  bool no_mouse = false;
  std::vector<std::string> drives;  // "X:DIR" as given
};

struct State {
  Options opt;
  bool initialised = false;
  bool headless = true;  // until a terminal is set up
  int video_mode = 3;

  int cursor_col = 0, cursor_row = 0;
  uint8_t cursor_start = 6, cursor_end = 7;
  uint8_t text_attr = 0x07;

  uint8_t key_flags = 0;  // shift flags of the last key read
  int chord_looks = 0;    // looks at the shift flags that still see the chord
  bool mouse_available = true;
  bool mouse_on = true;
  bool mouse_shown = false;
  uint8_t buttons = 0;
  int mouse_col = 0, mouse_row = 0;

  KeyScript script;
};

State& state();

// Every cell of the video memory back to its start (a blank, grey on black).
void clear_screen_cells();

// Builds the drive table from the options (C: at "/" plus each --drive).
void drives_start();

// Updates the keyboard and mouse state for an event being delivered.
void note_event(const Event& e, uint8_t key_flags);
// Appends a snapshot when a screen file was named.
void write_snapshot(const std::string& label);

// Headless back end.
void headless_start();  // reads the key script; status 2 on a fault
Event headless_wait();  // status 3 when the script is used up
bool headless_key_waiting();
bool headless_head_typed_ahead();

// Terminal back end.
void terminal_start();
Event terminal_wait();
bool terminal_key_waiting();
void terminal_paint(bool force);
void terminal_touched();  // paints when the last paint is 50 ms old
void terminal_suspend();  // hands the terminal to a child
void terminal_resume();
void terminal_restore();  // at exit
// Handed to a child that has ended: the terminal is the shell's again, so
// nothing is to be restored at the end.
void terminal_abandon();

// Ends the process by sig (its default action) once the terminal is
// restored.
[[noreturn]] void end_by_signal(int sig);
void terminal_beep();
void terminal_mouse(bool on);
// Waits up to ms for a key and takes it; false on time-out.
bool terminal_wait_key_for(int ms);

}  // namespace plat::detail
