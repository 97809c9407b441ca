// A run from the command line: interrupts taken as a request rather than an
// end, and whether progress may be redrawn in place.
#include <signal.h>
#include <unistd.h>

#include <csignal>

#include "platform/platform.h"

namespace plat {

namespace {

volatile std::sig_atomic_t caught = 0;

void on_interrupt(int sig) {
  caught = sig;
}

}  // namespace

void catch_interrupts() {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int interrupt_signal() {
  return caught;
}

bool stderr_is_terminal() {
  return isatty(STDERR_FILENO) == 1;
}

}  // namespace plat
