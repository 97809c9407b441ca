// Keyboard and mouse input, and two small services: reading an integer from
// a text file and naming a data set's companion files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kit {

extern int MouseInst;    // non-zero when a mouse is present
extern int st[4];        // event record of GetAll
extern int key_pressed;  // mouse buttons last reported
extern int FuncStat;     // shift flags last seen

// Mouse in 0-based cells. InitMouse: 0xFFFF with a mouse, 0 without.
int InitMouse();
void ShowMouse();
void HideMouse();
int GetMouse(int* X, int* Y);
int GrGetMouse(int* X, int* Y);  // driver units, 8 per cell
void SetMouse(int nx, int ny);

// Waits for the next key or mouse-button change; the four-shift chord shows
// the credit box. st[0] 0 key / 1 mouse; st[1] character (0 extended) or
// buttons; st[2] scan code of an extended key or mouse column; st[3] mouse row.
int* GetAll();

// Next integer of the text stream, 16-bit; -1 at end of file.
int16_t read_int(std::FILE* fil);

// Replaces the extension of the file-name part of `name` (what follows its
// last '.') by `typ`, or appends '.' and `typ` when it has none.
void filnam(std::string& name, std::string_view typ);

}  // namespace kit
