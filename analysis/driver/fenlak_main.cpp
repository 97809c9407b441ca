#include "analysis/driver/batch_options.h"
#include "analysis/driver/batch_run.h"
#include "analysis/driver/job_flow.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  if (fen::wants_batch(argc, argv)) return fen::batch_main(argc, argv);
  plat::init(argc, argv);
  plat::exit_program(fen::fenlak());
}
