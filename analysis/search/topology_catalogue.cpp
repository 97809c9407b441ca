#include "analysis/search/topology_catalogue.h"

#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "analysis/driver/screen_text.h"
#include "analysis/trees/canonical_topology.h"
#include "platform/platform.h"
#include "uikit/input.h"

namespace fen {

ChMatrix topo_ME;

namespace {

bool catalogue_failure_told = false;

void close_top() {
  if (TOP) std::fclose(TOP);
  TOP = nullptr;
}

bool has_shape(const ChMatrix& m) {
  const int rows = number_of_OTU - 3;
  if (rows < 1 || static_cast<int>(m.size()) != rows) return false;
  for (const auto& row : m)
    if (static_cast<int>(row.size()) != number_of_OTU) return false;
  return true;
}

int shared_rows() {
  const int rows = number_of_OTU - 3;
  int c = 0;
  for (int a = 0; a < rows; ++a)
    for (int b = 0; b < rows; ++b)
      if (topo[a] == topo1[b]) ++c;
  return c;
}

// Puts the name of class d_t's file in Imechko.
void name_class_file(int d_t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%3d", d_t);
  for (int i = 0; i < 3 && buf[i]; ++i)
    if (buf[i] == ' ') buf[i] = '0';
  ext = buf;
  kit::filnam(Imechko, ext);
}

// Per class file name: the keys of its topologies, and the first one.
struct HeldClass {
  std::unordered_set<std::string> keys;
  ChMatrix first;
};
std::unordered_map<std::string, HeldClass> held;
// The class last held under each distance, for catalogue_holds. Only this
// thread changes `held`; other threads read it under the shared lock.
std::vector<const HeldClass*> held_by_distance;
std::shared_mutex held_guard;

std::string row_key(const std::vector<int8_t>& row) {
  return std::string(row.begin(), row.end());
}

// The class file's topologies, read from it the first time.
HeldClass& held_class(int d_t) {
  name_class_file(d_t);
  const auto known = held.find(Imechko);
  if (known != held.end()) return known->second;
  HeldClass read;
  if (open_file_for_d_t(d_t, "r")) {
    while (read_topo() == 1) {
      if (read.keys.empty()) read.first = topo1;
      read.keys.insert(topology_key(topo1, number_of_OTU));
    }
  }
  close_top();
  std::lock_guard<std::shared_mutex> lock(held_guard);
  HeldClass& c = held[Imechko];
  c = std::move(read);
  if (d_t >= 0) {
    if (static_cast<int>(held_by_distance.size()) <= d_t)
      held_by_distance.resize(static_cast<std::size_t>(d_t) + 1, nullptr);
    held_by_distance[static_cast<std::size_t>(d_t)] = &c;
  }
  return c;
}

}  // namespace

std::FILE* open_file_for_d_t(int d_t, const char* atr) {
  name_class_file(d_t);
  // Binary: the lines carry their own CR LF, and read_int skips the CR.
  const char* mode = (atr && atr[0] == 'a') ? "ab" : "rb";
  TOP = plat::open_file(Imechko, mode);
  return TOP;
}

void store_topo(int d_t) {
  if (d_t == 0) topo_ME = topo;  // the reference survives a lost class-0 file
  const int rows = number_of_OTU - 3;
  std::string line;
  line.reserve(static_cast<size_t>(rows) * (2 * number_of_OTU + 2) + 2);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < number_of_OTU; ++j) {
      line += static_cast<char>('0' + topo[i][j]);
      line += ' ';
    }
    line += "  ";
  }
  line += "\r\n";
  close_top();
  name_class_file(d_t);
  // One write per record: a run killed here never leaves half a topology.
  if (plat::append_lines(Imechko, line, nullptr)) {
    // Only what reached the file is in the catalogue.
    HeldClass& c = held_class(d_t);
    std::string key = topology_key(topo, number_of_OTU);
    std::lock_guard<std::shared_mutex> lock(held_guard);
    if (c.keys.empty()) c.first = topo;
    c.keys.insert(std::move(key));
    return;
  }
  if (catalogue_failure_told) return;
  // Once per run: a search on a full disk would otherwise stop at every tree.
  catalogue_failure_told = true;
  warn_about_file(" Cannot write the catalogue of trees ", Imechko, "! ");
}

int read_topo() {
  if (!TOP) return -1;
  const int rows = number_of_OTU - 3;
  if (rows < 1) return -1;
  // Read aside first: a topology cut short never leaves half of itself in topo1.
  ChMatrix got = ch_matrix(rows, number_of_OTU);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < number_of_OTU; ++j) {
      int16_t v = kit::read_int(TOP);
      if (v == -1) return -1;
      got[i][j] = static_cast<int8_t>(v);
    }
  topo1 = std::move(got);
  return 1;
}

int d_t() {
  const int rows = number_of_OTU - 3;
  open_file_for_d_t(0, "r");
  int got = read_topo();
  close_top();
  if (got != 1) {
    // No usable class-0 file: measure against the reference kept in memory,
    // never against whatever topo1 held last.
    if (!has_shape(topo_ME)) return -1;
    topo1 = topo_ME;
  }
  return 2 * (rows - shared_rows());
}

int is_this_a_new_tree() {
  Dt = static_cast<int16_t>(d_t());
  if (Dt <= 0) return 0;
  if ((Dt == 2 && Dt_2_Done == 1) || (Dt == 4 && Dt_4_Done == 1)) return 0;
  if (open_file_for_d_t(Dt, "r")) {
    while (read_topo() == 1) {
      if (are_they_identical()) {
        close_top();
        return 0;
      }
    }
  }
  close_top();
  store_topo(Dt);
  return 1;
}

std::string topology_key(const ChMatrix& t, int n) {
  const int rows = n - 3;
  std::string key;
  bool bits = true;
  for (int i = 0; i < rows && bits; ++i)
    for (int j = 0; j < n; ++j)
      if (t[i][j] != 0 && t[i][j] != 1) bits = false;
  if (!bits) {
    // Cells a damaged file gave: kept as they are.
    key.push_back('\1');
    for (int i = 0; i < rows; ++i) key += row_key(t[i]);
    return key;
  }
  key.push_back('\0');
  char byte = 0;
  int filled = 0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < n; ++j) {
      byte = static_cast<char>(byte | (t[i][j] << filled));
      if (++filled == 8) {
        key.push_back(byte);
        byte = 0;
        filled = 0;
      }
    }
  if (filled) key.push_back(byte);
  return key;
}

ReferenceRows reference_rows() {
  ReferenceRows ref;
  const HeldClass& zero = held_class(0);
  const ChMatrix& t = zero.keys.empty() ? topo_ME : zero.first;
  if (zero.keys.empty() && !has_shape(topo_ME)) return ref;
  for (const auto& row : t) ++ref.count[row_key(row)];
  ref.ok = 1;
  return ref;
}

int distance_to(const ReferenceRows& ref, const ChMatrix& t, int n) {
  if (!ref.ok) return -1;
  const int rows = n - 3;
  int shared = 0;
  for (int a = 0; a < rows; ++a) {
    const auto it = ref.count.find(row_key(t[a]));
    if (it != ref.count.end()) shared += it->second;
  }
  return 2 * (rows - shared);
}

bool catalogue_holds(int dt, const std::string& key) {
  std::shared_lock<std::shared_mutex> lock(held_guard);
  if (dt < 0 || dt >= static_cast<int>(held_by_distance.size())) return false;
  const HeldClass* c = held_by_distance[static_cast<std::size_t>(dt)];
  return c && c->keys.count(key) != 0;
}

int is_this_a_new_tree_known(int dt, const std::string& key) {
  Dt = static_cast<int16_t>(dt);
  if (Dt <= 0) return 0;
  if ((Dt == 2 && Dt_2_Done == 1) || (Dt == 4 && Dt_4_Done == 1)) return 0;
  if (held_class(Dt).keys.count(key)) return 0;
  store_topo(Dt);
  return 1;
}

void forget_catalogue() {
  std::lock_guard<std::shared_mutex> lock(held_guard);
  held.clear();
  held_by_distance.clear();
}

void reset_catalogue() {
  forget_catalogue();
  close_top();
  ChMatrix().swap(topo_ME);
  catalogue_failure_told = false;
}

}  // namespace fen
