// invert FILE: converts an alignment (FASTA, PHYLIP, NEXUS, Clustal, MEGA)
// into the site file FILE.POS that fenlak reads.
#include <iostream>

#include "platform/platform.h"
#include "tools/invert/alignment.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: invert FILE\n";
    return 2;
  }
  plat::ignore_file_size_signal();
  return invert::convert_file(argv[1], std::cerr);
}
