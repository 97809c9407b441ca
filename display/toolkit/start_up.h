// Start-up of the display toolkit, in module order: screen, page, keyboard,
// menu colours, picker path; turns mouse reporting off.
#pragma once

namespace glimdar {

// Call once after plat::init.
void InitDisplayToolkit(int argc, char** argv);

}  // namespace glimdar
