// Files written whole or not at all: a temporary name beside the target,
// every write and the close checked, then renamed over it.
#pragma once

#include <string>

namespace praxol {

// False, with the reason in *why, when the file could not be written; the
// target is then as it was.
bool write_whole_file(const std::string& path, const std::string& bytes, std::string* why);

}  // namespace praxol
