// A private folder for the targets whose readers take a file name, removed
// when the run ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace fuzztest {

// In memory where there is such a folder: thousands of small files a second.
inline std::string private_folder() {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::path();
  static const vxtest::TempFolder folder("vx-fuzz", base);
  return folder.str();
}

inline void put_file(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
}

// How many numbers the first line holds: the targets size their trees by it.
inline int numbers_on_first_line(const uint8_t* data, size_t size) {
  int count = 0;
  bool in_number = false;
  for (size_t i = 0; i < size && data[i] != '\n'; ++i) {
    const bool digit = data[i] >= '0' && data[i] <= '9';
    if (digit && !in_number) ++count;
    in_number = digit;
  }
  return count;
}

}  // namespace fuzztest
