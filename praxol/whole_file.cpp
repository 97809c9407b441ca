#include "praxol/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace praxol {

bool write_whole_file(const std::string& path, const std::string& bytes, std::string* why) {
  // An existing file that differs only in case is the one replaced.
  const std::string target = plat::resolve_path(path);
  const std::size_t slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string temp =
      dir + "." + (slash == std::string::npos ? target : target.substr(slash + 1)) + ".part";
  auto fail = [&](int err) {
    if (why) *why = std::strerror(err);
    std::remove(temp.c_str());
    return false;
  };
  // A ".part" file left by an interrupted write is ours to replace.
  std::remove(temp.c_str());
  std::FILE* f = std::fopen(temp.c_str(), "wbx");
  if (!f) {
    const int err = errno;
    if (why) *why = std::strerror(err);
    return false;
  }
  const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int write_err = errno;
  if (std::fflush(f) != 0 || !wrote) {
    const int err = wrote ? errno : write_err;
    std::fclose(f);
    return fail(err ? err : EIO);
  }
  if (std::fclose(f) != 0) return fail(errno ? errno : EIO);
  if (std::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
  return true;
}

}  // namespace praxol
