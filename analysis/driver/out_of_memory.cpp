#include "analysis/driver/out_of_memory.h"

#include "platform/platform.h"
#include "uikit/screen_frame.h"

namespace fen {

// emergen ends the program itself on Y; on N the work cannot go on either,
// so both answers end here with the caller's status.
[[noreturn]] void out_of_memory(int status) {
  kit::emergen();
  plat::exit_program(status);
}

}  // namespace fen
