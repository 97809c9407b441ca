// Any bytes as a tree report opened in the tree display.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "display/tree_model.h"
#include "display/tree_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::tmpfile();
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::rewind(f);
  const int code = glimdar::ReadTreeReport(f);
  std::fclose(f);
  glimdar::FreeTree();  // as the program does before it halts or reads again
  if (code != 0 && !glimdar::FormatErrorMessage(code)) std::abort();
  return 0;
}
