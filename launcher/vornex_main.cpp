// vornex: the package's launcher.
#include "launcher/launcher.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  plat::init(argc, argv);
  vornex::run_launcher();
}
