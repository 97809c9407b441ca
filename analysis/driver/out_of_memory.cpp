#include "analysis/driver/out_of_memory.h"

#include <mutex>
#include <new>

#include "platform/platform.h"
#include "uikit/screen_frame.h"

namespace fen {

namespace {

// Given back when memory runs out, so that the prompt can be drawn and the
// exit paths run.
char* reserve = nullptr;

void on_no_memory() {
  // A worker thread that runs out as well waits here for the end.
  static std::mutex one_prompt;
  one_prompt.lock();
  delete[] reserve;
  reserve = nullptr;
  // Should the prompt itself find no memory, the allocation throws instead
  // of coming back here.
  std::set_new_handler(nullptr);
  out_of_memory(1);
}

}  // namespace

// emergen ends the program itself on Y; on N the work cannot go on either,
// so both answers end here with the caller's status.
[[noreturn]] void out_of_memory(int status) {
  kit::emergen();
  plat::exit_program(status);
}

void guard_allocations() {
  if (!reserve) reserve = new char[1 << 20];
  std::set_new_handler(on_no_memory);
}

}  // namespace fen
