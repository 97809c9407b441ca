// Any bytes as a saved NJ or ME tree of a data set with as many OTUs as the
// first line has numbers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/driver/analysis_state.h"
#include "analysis/trees/topology_files.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzztest::private_folder();
  const int n = std::clamp(fuzztest::numbers_on_first_line(data, size), 4, 200);
  const int type = size % 2 ? 2 : 1;
  const std::string file = folder + (type == 2 ? "/SET.ME" : "/SET.NJ");
  fuzztest::put_file(file, data, size);
  // A tree that does not fit is told in a box, answered here.
  if (!plat::init_script("Enter Enter")) std::abort();
  fen::reset_analysis_state();
  fen::number_of_OTU = static_cast<int16_t>(n);
  fen::allocate();
  fen::Imechko = folder + "/SET.SET";
  const fen::ChMatrix before = fen::branch;
  if (fen::read_TT(type) != 1 && fen::branch != before) std::abort();
  return 0;
}
