// praxol: the standard-error tree viewer started by the launcher.
#include "platform/platform.h"
#include "praxol/command_line.h"
#include "praxol/praxol_app.h"

int main(int argc, char** argv) {
  // The batch form needs no screen.
  if (praxol::batch_requested(argc, argv)) return praxol::run_batch(argc, argv);
  plat::init(argc, argv);
  praxol::run_praxol();
}
