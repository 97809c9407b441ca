#include "analysis/search/topology_catalogue.h"

#include <cstdio>
#include <string>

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
  if (plat::append_lines(Imechko, line, nullptr) || catalogue_failure_told) return;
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

}  // namespace fen
