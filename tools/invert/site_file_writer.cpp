/*
 * Turns an alignment into the text of a site file, with a title, a line of counts, the names and
 * then one row per site, and writes it through a temporary file.
 */
#include <cstring>

#include "platform/platform.h"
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
    // Rows run across the sequences: "ACG" and "ATG" give "AA", "CT", "GG". The first sequence
    // sets the number of rows, so every other one must be at least as long.
    for (const Sequence& s : a.seqs) out += s.sites[k];
    out += "\r\n";
  }
  return out;
}

// why is set only when the result is false.
bool write_atomically(const std::string& path, const std::string& text, std::string& why) {
  plat::FileWrite w;
  if (!plat::begin_file(w, path, nullptr)) {
    why = std::string("cannot create a temporary file beside it: ") + std::strerror(w.error);
    return false;
  }
  plat::write_part(w, text);
  if (!plat::finish_file(w, nullptr)) {
    why = std::string("cannot write it: ") + std::strerror(w.error);
    return false;
  }
  return true;
}

}  // namespace invert
