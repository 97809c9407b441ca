// Names of files as paths: where the name begins and its extension. The
// extension is what follows the last '.' of the file-name part, so a dot in
// a folder (run.2024/) never cuts the path and a.b.set keeps "a.b".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// Where the file-name part begins: after the last '/'.
std::size_t name_start(std::string_view path);
// The extension without its dot; "" when the name has none.
std::string extension_of(std::string_view path);
// The path without the extension and its dot.
std::string without_extension(std::string_view path);
// The path with its extension replaced by ext, or ext added after a dot.
std::string replace_extension(std::string_view path, std::string_view ext);

}  // namespace plat
