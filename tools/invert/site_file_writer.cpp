#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/invert/alignment.h"

namespace invert {

std::string site_file_title(const std::string& data_file_name, size_t n) {
  std::string count = ", " + std::to_string(n) + " sequences";
  std::string name = data_file_name;
  // The reader keeps kMaxName characters; keep the count among them.
  if (name.size() + count.size() > kMaxName)
    name.resize(count.size() < kMaxName ? kMaxName - count.size() : 0);
  return name + count;
}

std::string site_file_text(const Alignment& a, const std::string& title) {
  const size_t n = a.seqs.size();
  const size_t sites = n ? a.seqs.front().sites.size() : 0;
  std::string out;
  out.reserve(title.size() + 32 + n * 82 + sites * (n + 2));
  out += title + "\r\n";
  out += std::to_string(n) + ", " + std::to_string(sites) + ",\r\n";
  for (const Sequence& s : a.seqs) out += s.name + "\r\n";
  for (size_t k = 0; k < sites; ++k) {
    for (const Sequence& s : a.seqs) out += s.sites[k];
    out += "\r\n";
  }
  return out;
}

bool write_atomically(const std::string& path, const std::string& text, std::string& why) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string tmp;
  std::FILE* f = nullptr;
  for (int k = 0; k < 100 && !f; ++k) {
    // Hidden, so a file picker opened meanwhile does not list it.
    tmp = dir + "." + name + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(k);
    f = std::fopen(tmp.c_str(), "wbx");  // never reuse a file someone else made
    if (!f && errno != EEXIST) break;
  }
  if (!f) {
    why = std::string("cannot create a temporary file beside it: ") + std::strerror(errno);
    return false;
  }
  int err = 0;
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) err = errno ? errno : EIO;
  if (std::fflush(f) != 0 && !err) err = errno;
  if (fsync(fileno(f)) != 0 && !err) err = errno;
  if (std::fclose(f) != 0 && !err) err = errno;
  if (err) {
    why = std::string("cannot write it: ") + std::strerror(err);
    std::remove(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    why = std::string("cannot put it in place: ") + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace invert
