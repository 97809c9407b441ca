// fenlak without a screen: the jobs of the menus, answered from the options.
#pragma once

namespace fen {

// The whole command-line run; returns the exit status (0 done, 1 refused
// input or a failed file, 2 usage, 130 interrupted).
int batch_main(int argc, char** argv);

}  // namespace fen
