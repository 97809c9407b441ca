// Any bytes as the class files of the catalogue of examined topologies: the
// reference (class 0) and the class the current tree falls in, for a tree
// of n OTUs when the first line has (n - 3) n numbers or a few less.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "analysis/driver/analysis_state.h"
#include "analysis/search/topology_catalogue.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

// The caterpillar ((0,1),2,...,(n-2,n-1)) as rows of sides.
void caterpillar(int n) {
  for (int r = 0; r < n - 3; ++r)
    for (int i = 0; i < n; ++i) fen::topo[r][i] = i < r + 2 ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzztest::private_folder();
  if (!plat::init_script("Enter Enter")) std::abort();
  const int count = fuzztest::numbers_on_first_line(data, size);
  int n = 4;
  while (n < 200 && (n - 3) * n < count) ++n;
  fen::reset_analysis_state();
  fen::topo_ME.clear();
  fen::number_of_OTU = static_cast<int16_t>(n);
  fen::allocate();
  caterpillar(n);
  fen::Imechko = folder + "/SET.SET";
  fuzztest::put_file(folder + "/SET.000", data, size);
  const int dt = fen::d_t();
  if (dt < -1 || dt > 2 * (n - 3)) std::abort();
  if (dt > 0) {
    char ext[8];
    std::snprintf(ext, sizeof ext, "%03d", dt);
    fuzztest::put_file(folder + "/SET." + ext, data, size);
  }
  fen::Imechko = folder + "/SET.SET";
  fen::is_this_a_new_tree();
  return 0;
}
