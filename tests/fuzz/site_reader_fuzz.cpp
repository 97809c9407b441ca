// Any bytes as the site file beside a sequence set, under each gap rule and
// data type (chosen by the input's length, so every case is one reading).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "analysis/driver/analysis_state.h"
#include "analysis/input/distance_matrix_file.h"
#include "analysis/input/site_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::tmpfile();
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::rewind(f);
  fen::reset_analysis_state();
  fen::ExcludeSites = static_cast<int16_t>(size % 3);
  fen::DataType = static_cast<int16_t>(1 + size / 3 % 2);
  int32_t otus = 0, sites = 0;
  // The checks of the counts that come before the names and sites.
  if (fen::header_counts(f, fen::name_set, otus, sites) && otus >= 4 && otus <= 32767 &&
      sites >= 1) {
    fen::number_of_OTU = static_cast<int16_t>(otus);
    fen::seq_length = sites;
    if (fen::read_names_and_sites(f) == fen::SitesRead::Read &&
        (fen::names.size() != static_cast<size_t>(fen::number_of_OTU) || fen::seq_length < 0))
      std::abort();
  }
  std::fclose(f);
  return 0;
}
