#include "analysis/driver/job_flow.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  plat::init(argc, argv);
  plat::exit_program(fen::fenlak());
}
