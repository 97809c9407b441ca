#include "analysis/input/site_reader.h"

#include <cctype>
#include <new>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_dialogs.h"
#include "analysis/driver/out_of_memory.h"
#include "analysis/driver/screen_text.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/input/distance_matrix_file.h"
#include "platform/platform.h"
#include "uikit/input.h"
#include "uikit/screen_frame.h"

namespace fen {

namespace {

// Line ends (either kind), blanks and zero bytes only lay the sites out.
bool is_layout(int c) {
  return c == '\n' || c == '\r' || c == ' ' || c == '\0';
}

bool read_site(std::FILE* in, std::vector<char>& row) {
  for (auto& cell : row) {
    int c;
    while ((c = std::getc(in)) != EOF && is_layout(c)) {
    }
    if (c == EOF) return false;
    cell = static_cast<char>(c);
  }
  return true;
}

int same_state(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// 1 keep the site, 0 it is constant, -1 the exclusion rule drops it.
int classify_site(const std::vector<char>& row) {
  int gaps = 0;
  for (char c : row) gaps += ambiguous(c);
  if (ExcludeSites == 1 ? gaps > 0 : gaps == static_cast<int>(row.size())) return -1;
  if (gaps > 0) return 1;
  for (char c : row)
    if (!same_state(c, row[0])) return 1;
  return 0;
}

}  // namespace

SitesRead read_names_and_sites(std::FILE* in) {
  const int n = number_of_OTU;
  const int32_t sites = seq_length;
  if (n < 4 || sites < 0) return SitesRead::TooFewSequences;
  try {
    names.assign(static_cast<std::size_t>(n), std::string());
    for (auto& name : names)
      if (!read_text_line(in, name)) return SitesRead::NamesTruncated;
    SeqMatrix().swap(seq);
    for (int64_t& c : base_count) c = 0;
    seq.reserve(static_cast<std::size_t>(sites) + 1);
    seq.emplace_back(static_cast<std::size_t>(n));
    int32_t stored = 0, retained = sites;
    for (int32_t s = 0; s < sites; ++s) {
      std::vector<char>& row = seq[static_cast<std::size_t>(stored)];
      if (!read_site(in, row)) {
        number_of_polysites = stored;
        return SitesRead::SitesTruncated;
      }
      // A '.' stands for the first sequence's character (its own '.' stays).
      for (char& c : row)
        if (c == '.') c = row[0];
      int kind = classify_site(row);
      if (kind >= 0) count_bases(row.data(), n);
      if (kind < 0) {
        --retained;
      } else if (kind > 0) {
        ++stored;
        seq.emplace_back(static_cast<std::size_t>(n));
      }
    }
    seq_length = retained;
    number_of_polysites = stored;
  } catch (const std::bad_alloc&) {
    out_of_memory(1);
  }
  return SitesRead::Read;
}

int read_polysites() {
  std::string name = Imechko;
  kit::filnam(name, "POS");
  POS = plat::open_file(name, "rb");
  if (!POS) {
    warn_about_file(" Cannot open the site file ", name, "! ");
    return 0;
  }
  int32_t sites = 0;
  if (!header(POS, name_set, number_of_OTU, sites)) {
    std::fclose(POS);
    POS = nullptr;
    warn_about_file(" ", name, " ends before its counts! ");
    return 0;
  }
  seq_length = sites;
  if (number_of_OTU < 4 || sites < 0) {
    std::fclose(POS);
    POS = nullptr;
    warn_about_file(" ", name, " has fewer than four sequences! ");
    return 0;
  }
  ask_ambiguous();
  lower_status_window();
  write_at(12, 17, kWhite, kLightGray, "%s", Blank);
  write_at(12, 17, kWhite, kLightGray, " Reading and analysing sequences ");
  DataType = kit::Ask(" Is it nucleotide sequences? ") == 1 ? 2 : 1;
  SitesRead r = read_names_and_sites(POS);
  std::fclose(POS);
  POS = nullptr;
  write_at(12, 17, kWhite, kLightGray, "%s", Blank);
  switch (r) {
    case SitesRead::Read:
      return 1;
    case SitesRead::TooFewSequences:
      warn_about_file(" ", name, " has fewer than four sequences! ");
      break;
    case SitesRead::NamesTruncated:
      warn_about_file(" ", name, " ends inside the names! ");
      break;
    case SitesRead::SitesTruncated:
      warn_about_file(" ", name, " ends before all its sites! ");
      break;
  }
  return 0;
}

}  // namespace fen
