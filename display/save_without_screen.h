// glimdar --save: the drawing of a report appended to GLIMDAR.OUT without a
// screen, after the moves the options name, as the A command would save it.
#pragma once

namespace glimdar {

// Whether the command line asks for it (an argument "--save").
bool WantsSaveWithoutScreen(int argc, char** argv);

// The whole run; returns the exit status (0 saved, 1 a malformed report or
// a failed write, 2 a usage error).
int SaveWithoutScreen(int argc, char** argv);

}  // namespace glimdar
