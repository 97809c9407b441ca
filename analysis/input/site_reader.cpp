/*
 * Loads aligned sequences, stored site by site with one character per sequence, into the global
 * analysis state. read_polysites opens the file, vets the header counts, puts its questions to the
 * user and hands the open stream to read_names_and_sites. That function relies on number_of_OTU,
 * seq_length and ExcludeSites being set beforehand, and continues where the header ended. Each
 * site is classified as it arrives, so constant and excluded ones never take up a row of their own
 * in seq.
 */
#include "analysis/input/site_reader.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <new>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_dialogs.h"
#include "analysis/driver/option_values.h"
#include "analysis/driver/out_of_memory.h"
#include "analysis/driver/screen_text.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/input/distance_matrix_file.h"
#include "platform/platform.h"
#include "uikit/input.h"
#include "uikit/screen_frame.h"

namespace fen {

namespace {

// The largest int16_t, the type the count is narrowed to for number_of_OTU.
constexpr int32_t kMostSequences = 32767;

// Line ends (either kind), blanks and zero bytes only lay the sites out.
bool is_layout(int c) {
  return c == '\n' || c == '\r' || c == ' ' || c == '\0';
}

// One site may be broken over lines: for four sequences "AC\r\nGT" fills the row with A, C, G, T.
// False when the file ends inside the row, whose earlier cells are then already overwritten.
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

// Case is ignored, so 'a' and 'A' are one state. The casts are needed because toupper is undefined
// for negative char values.
int same_state(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// 1 keep the site, 0 it is constant, -1 the exclusion rule drops it.
int classify_site(const std::vector<char>& row) {
  int gaps = 0;
  for (char c : row) gaps += ambiguous(c);
  // Under kExcludeFromAll a single ambiguous character drops the site; otherwise it goes only when
  // every sequence is ambiguous there.
  if (ExcludeSites == kExcludeFromAll ? gaps > 0 : gaps == static_cast<int>(row.size())) return -1;
  if (gaps > 0) return 1;
  for (char c : row)
    if (!same_state(c, row[0])) return 1;
  return 0;
}

// Bytes from the position of the stream to its end; -1 when unknown.
int64_t bytes_left(std::FILE* in) {
  const long at = std::ftell(in);
  if (at < 0 || std::fseek(in, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(in);
  if (std::fseek(in, at, SEEK_SET) != 0 || end < at) return -1;
  return static_cast<int64_t>(end) - at;
}

}  // namespace

SitesRead read_names_and_sites(std::FILE* in) {
  const int n = number_of_OTU;
  const int32_t sites = seq_length;
  if (n < 4) return SitesRead::TooFewSequences;
  if (sites < 1) return SitesRead::NoSites;
  // Each name needs its line feed and each site n characters: counts the
  // rest of the file cannot hold are refused before anything is allocated.
  int64_t left = bytes_left(in);
  if (left >= 0 && left < n) return SitesRead::NamesTruncated;
  try {
    names.assign(static_cast<std::size_t>(n), std::string());
    for (auto& name : names)
      if (!read_text_line(in, name)) return SitesRead::NamesTruncated;
    left = bytes_left(in);
    // Dividing avoids the overflow that n * sites could risk: 35 bytes for 4 sequences hold 8
    // whole sites, so 9 declared ones are refused.
    if (left >= 0 && left / n < sites) return SitesRead::SitesTruncated;
    // Swapping with an empty matrix releases the old rows' storage before the new ones are
    // reserved; clear() would keep the capacity.
    SeqMatrix().swap(seq);
    for (int64_t& c : base_count) c = 0;
    seq.reserve(static_cast<std::size_t>(sites) + 1);
    // The last row of seq is a work row, overwritten until a site is kept. After a full read seq
    // therefore holds number_of_polysites + 1 rows.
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
      // Dots must be resolved by now, or "A..." would look variable instead of constant. Constant
      // sites still count towards the bases and seq_length: of 10 sites with 2 excluded and 5
      // constant, seq_length becomes 8 and number_of_polysites 3.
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
  // Binary mode keeps stream positions equal to byte offsets, which bytes_left subtracts.
  POS = plat::open_file(name, "rb");
  if (!POS) {
    warn_about_file(" Cannot open the site file ", name, "! ");
    return 0;
  }
  int32_t otus = 0, sites = 0;
  const char* refused = nullptr;
  if (!header_counts(POS, name_set, otus, sites))
    refused = " ends before its counts! ";
  else if (otus < 4)
    refused = " has fewer than four sequences! ";
  else if (otus > kMostSequences)
    refused = " declares more than 32767 sequences! ";
  else if (sites < 1)
    refused = " declares no sites! ";
  if (refused) {
    std::fclose(POS);
    POS = nullptr;
    warn_about_file(" ", name, refused);
    return 0;
  }
  number_of_OTU = static_cast<int16_t>(otus);
  seq_length = sites;
  ask_ambiguous();
  lower_status_window();
  write_at(12, 17, kWhite, kLightGray, "%s", Blank);
  write_at(12, 17, kWhite, kLightGray, " Reading and analysing sequences ");
  DataType = kit::Ask(" Is it nucleotide sequences? ") == 1 ? kNucleotide : kProtein;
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
    case SitesRead::NoSites:
      warn_about_file(" ", name, " declares no sites! ");
      break;
  }
  return 0;
}

}  // namespace fen
