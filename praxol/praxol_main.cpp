// praxol: the standard-error tree viewer started by the launcher.
#include "platform/platform.h"
#include "praxol/praxol_app.h"

int main(int argc, char** argv) {
  plat::init(argc, argv);
  praxol::run_praxol();
}
