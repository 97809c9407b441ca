// File names as paths: the file-name part and its extension.
#include "platform/path_names.h"

namespace plat {

namespace {

// The dot that starts the extension, or npos.
std::size_t extension_dot(std::string_view path) {
  const std::size_t dot = path.find_last_of('.');
  return dot != std::string_view::npos && dot >= name_start(path) ? dot : std::string_view::npos;
}

}  // namespace

std::size_t name_start(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string extension_of(std::string_view path) {
  const std::size_t dot = extension_dot(path);
  return dot == std::string_view::npos ? "" : std::string(path.substr(dot + 1));
}

std::string without_extension(std::string_view path) {
  return std::string(path.substr(0, extension_dot(path)));
}

std::string replace_extension(std::string_view path, std::string_view ext) {
  std::string out = without_extension(path);
  out.push_back('.');
  out.append(ext);
  return out;
}

}  // namespace plat
