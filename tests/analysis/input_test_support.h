// Shared helpers of the input tests: a private temporary folder per test and
// a sequence set placed straight into the analysis state.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "tests/support/temp_folder.h"

namespace fen::test {

using vxtest::TempFolder;

// Sequences given OTU by OTU; every site is stored (constant ones too unless
// only_variable), L is the sequence length unless given.
inline void put_sequences(const std::vector<std::string>& otus, int32_t L = -1) {
  reset_analysis_state();
  number_of_OTU = static_cast<int16_t>(otus.size());
  const std::size_t sites = otus[0].size();
  seq_length = L < 0 ? static_cast<int32_t>(sites) : L;
  for (std::size_t s = 0; s < sites; ++s) {
    std::vector<char> row;
    for (const auto& o : otus) row.push_back(o[s]);
    seq.push_back(row);
  }
  number_of_polysites = static_cast<int32_t>(sites);
  seq.emplace_back(otus.size());  // the scratch row
  names.assign(otus.size(), "x");
  allocate();
}

}  // namespace fen::test
