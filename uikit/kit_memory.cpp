#include "uikit/kit_memory.h"

#include "uikit/screen_frame.h"

namespace kit {

namespace {

int fail_countdown = -1;  // allocations left before the injected failure

bool injected_failure() {
  if (fail_countdown < 0) return false;
  return fail_countdown-- == 0;
}

}  // namespace

void kit_fail_allocation(int skip) {
  fail_countdown = skip < 0 ? -1 : skip;
}

void* kit_alloc(std::size_t bytes) {
  void* block = injected_failure() ? nullptr : std::calloc(bytes ? bytes : 1, 1);
  if (!block) emergen();  // returns only when the user chose to go on
  return block;
}

void kit_free(void* block) {
  std::free(block);
}

}  // namespace kit
