#include "analysis/variance/covariance.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_values.h"
#include "analysis/driver/progress.h"
#include "analysis/driver/screen_text.h"
#include "analysis/input/correction_names.h"
#include "analysis/variance/covariance_in_memory.h"
#include "analysis/variance/pair_sites.h"
#include "analysis/variance/site_weights.h"
#include "platform/platform.h"
#include "uikit/input.h"
#include "uikit/screen_frame.h"

namespace fen {

std::string covariance_file = "fenlak.tmp";

namespace {

// What the last save_covariance of this run wrote; a file it did not
// write completely is never read.
struct ScratchRecord {
  bool valid = false;
  int16_t var_type = 0;
  int16_t otus = 0;
  long values = 0;
  std::string path;         // where it was written, whatever the current directory is later
  bool from_sites = false;  // no file: every form is summed from the held site weights
};
ScratchRecord scratch;

// Pairs found without a finite variance while covariances were computed, in
// addition to those compute_distances flagged.
std::vector<std::vector<uint8_t>> no_variance;

void mark_no_variance(int i, int j) {
  const size_t n = static_cast<size_t>(number_of_OTU);
  if (no_variance.size() != n) no_variance.assign(n, std::vector<uint8_t>(n));
  no_variance[i][j] = no_variance[j][i] = 1;
}

bool flagged(int i, int j) {
  const size_t n = static_cast<size_t>(number_of_OTU);
  if (saturated.size() == n && saturated[i][j]) return true;
  // What the scratch file's writer found holds only while its file is the one in use.
  if (!scratch.valid || scratch.var_type != VarType) return false;
  return no_variance.size() == n && no_variance[i][j];
}

void put_le_float(std::vector<unsigned char>& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>(bits >> (8 * b)));
}

// Buffered writer of little-endian singles; the file keeps any write error.
struct FloatWriter {
  plat::FileWrite& f;
  std::vector<unsigned char> buf;
  explicit FloatWriter(plat::FileWrite& file) : f(file) { buf.reserve(1 << 16); }
  void put(float v) {
    put_le_float(buf, v);
    if (buf.size() >= (1 << 16)) flush();
  }
  void flush() {
    plat::write_part(f, std::string_view(reinterpret_cast<const char*>(buf.data()), buf.size()));
    buf.clear();
  }
};

// Buffered reader of little-endian singles; `ok` turns false at a short read.
struct FloatReader {
  std::FILE* f;
  std::vector<unsigned char> buf;
  size_t pos = 0, end = 0;
  bool ok = true;
  explicit FloatReader(std::FILE* file) : f(file), buf(1 << 16) {}
  float get() {
    if (pos + 4 > end) {
      size_t left = end - pos;
      std::memmove(buf.data(), buf.data() + pos, left);
      end = left + std::fread(buf.data() + left, 1, buf.size() - left, f);
      pos = 0;
      if (end < 4) {
        ok = false;
        return 0.0f;
      }
    }
    uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(buf[pos + b]) << (8 * b);
    pos += 4;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  void skip(long count) {
    while (count > 0 && ok) {
      long avail = static_cast<long>((end - pos) / 4);
      if (avail == 0) {
        get();
        --count;
        continue;
      }
      long take = avail < count ? avail : count;
      pos += static_cast<size_t>(take) * 4;
      count -= take;
    }
  }
};

// A value that single precision cannot hold cannot go to the file either.
float storable(double v, bool& finite) {
  float f = static_cast<float>(v);
  if (!finite || !std::isfinite(f)) {
    finite = false;
    return 0.0f;
  }
  return f;
}

std::string absolute_name(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return plat::current_dir() + "/" + name;
}

enum class ScratchWrite { Written, Failed, Interrupted };

// The share done, after the status line's text, when its whole percent changes.
void show_share(long long done, long long total, int& shown) {
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
  if (percent == shown) return;
  shown = percent;
  write_at(53, 17, kLightRed, kLightGray, "%3d%% ", percent);
}

// Made afresh under a temporary name and renamed: never written through a
// link planted in its place, and a run killed meanwhile leaves no half file.
// An interrupt between rows leaves no file at all.
ScratchWrite write_scratch_file(const std::string& path) {
  const int n = number_of_OTU;
  plat::FileWrite f;
  if (!plat::begin_file(f, path, nullptr)) return ScratchWrite::Failed;
  FloatWriter out(f);
  int shown = -1;
  long long done = 0;
  const long long total = covariance_values_needed();
  auto interrupted = [&] {
    show_share(done, total, shown);
    if (!interrupt_asked()) return false;
    plat::abandon_file(f);
    return true;
  };
  if (VarType == kVarFullFile) {
    PairSites sites(n);
    std::vector<char> has_variance(static_cast<size_t>(sites.pairs()));
    for (int a = 0; a < sites.pairs(); ++a) {
      bool finite = true;
      storable(sites.cov(a, a, finite), finite);
      has_variance[a] = finite;
    }
    for (int a = 0; a < sites.pairs(); ++a) {
      progress(Step::Covariances, a, sites.pairs());
      if (interrupted()) return ScratchWrite::Interrupted;
      done += sites.pairs() - a;
      for (int b = a; b < sites.pairs(); ++b) {
        bool finite = true;
        double c = sites.cov(a, b, finite);
        float v = storable(c, finite);
        if (!finite) {
          // Blame the pair that has no variance; if both have one, the
          // quartet itself is saturated and neither can be trusted with it.
          bool both = has_variance[a] && has_variance[b];
          if (both || !has_variance[a]) mark_no_variance(sites.first(a), sites.second(a));
          if (both || !has_variance[b]) mark_no_variance(sites.first(b), sites.second(b));
        }
        out.put(v);
      }
    }
  } else {
    PairMask mask;
    for (int i = 0; i < n; ++i) {
      if (interrupted()) return ScratchWrite::Interrupted;
      done += n - 1 - i;
      for (int j = i + 1; j < n; ++j) {
        pair_mask(i, j, mask);
        bool finite = true;
        float v = storable(quartet_covariance(mask, mask, finite), finite);
        if (!finite) mark_no_variance(i, j);
        out.put(v);
      }
    }
  }
  out.flush();
  // Rebuilt by every run that needs it: not worth a wait for the disk.
  return plat::finish_file(f, nullptr, false) ? ScratchWrite::Written : ScratchWrite::Failed;
}

std::string size_text(long long bytes) {
  char text[32];
  if (bytes >= 1000000000LL)
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  else
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

// The full file where it does not fit the free space of its folder (the old
// file's space counted as free): told with both sizes, and rough variances
// offered instead, unless the site weights can stand in for it. 0 the job
// ends, 1 go on (VarType may now be 1), 2 go on without a file.
int room_for_scratch_file(const std::string& path) {
  if (VarType != kVarFullFile) return 1;
  const long long bytes = static_cast<long long>(covariance_values_needed()) * 4;
  long long room = plat::free_bytes(path);
  if (room < 0) return 1;
  std::error_code ec;
  const auto old = std::filesystem::file_size(plat::resolve_path(path), ec);
  if (!ec) room += static_cast<long long>(old);
  if (bytes <= room) return 1;
  kit::OK(" The covariance file needs " + size_text(bytes) + "; its folder has " + size_text(room) +
          " free! ");
  // With every pair on every site the same full forms come from the sites.
  SiteWeights sw;
  const long long pairs = static_cast<long long>(number_of_OTU) * (number_of_OTU - 1) / 2;
  if (pairs * kSiteWeightBytesPerPair <= covariance_memory_limit() && make_site_weights(sw)) {
    kit::OK(" Standard errors will be summed from the sites instead. ");
    hold_site_weights(std::move(sw));
    return 2;
  }
  if (!kit::Ask(" Use ROUGH variances instead? ")) return 0;
  VarType = kVarRough;
  return 1;
}

// The pairs whose correction has no finite value count as the file's
// writer would have found them.
void mark_pairs_without_weights() {
  const SiteWeights* sw = held_site_weights();
  if (!sw) return;
  const int n = number_of_OTU;
  size_t a = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j, ++a)
      if (!sw->defined[a]) mark_no_variance(i, j);
}

int variance_from_sites(double& sum) {
  const SiteWeights* sw = held_site_weights();
  if (!sw || sw->n != number_of_OTU) return 0;
  const int n = number_of_OTU;
  std::vector<float> c;
  c.reserve(static_cast<size_t>(n) * (n - 1) / 2);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) c.push_back(l_y[i][j]);
  double var = 0.0;
  bool unknown = false;
  combination_site_variance(*sw, c, var, unknown);
  sum = unknown ? 0.0 : var;
  return 1;
}

}  // namespace

const SiteWeights* covariance_from_sites() {
  if (!scratch.valid || !scratch.from_sites || scratch.var_type != VarType ||
      scratch.otus != number_of_OTU)
    return nullptr;
  const SiteWeights* sw = held_site_weights();
  return sw && sw->n == number_of_OTU ? sw : nullptr;
}

double covariance(int i, int j, int k, int l) {
  if (DistanceType < kDistProportion || DistanceType > kLastCorrection) return 0.0;
  PairMask a, b;
  pair_mask(i, j, a);
  pair_mask(k, l, b);
  bool finite = true;
  double v = quartet_covariance(a, b, finite);
  return finite ? v : 0.0;
}

long covariance_values_needed() {
  const long m = static_cast<long>(number_of_OTU) * (number_of_OTU - 1) / 2;
  if (VarType == kVarFullFile) return m * (m + 1) / 2;
  if (VarType == kVarRough) return m;
  return 0;
}

int save_covariance() {
  if (VarType == kVarOnDemand || VarType == kVarNone) return 1;
  lower_status_window();
  write_at(12, 17, kLightRed, kLightGray, "%s", Blank);
  write_at(12, 17, kLightRed, kLightGray, "  Computing and saving covariance matrix ");
  scratch = ScratchRecord{};
  drop_covariance();
  no_variance.clear();
  forget_site_weights();
  const std::string path = absolute_name(covariance_file);
  const int room = room_for_scratch_file(path);
  if (!room) {
    write_at(12, 17, kWhite, kLightGray, "%s", Blank);
    return 0;
  }
  if (room == 2) {
    write_at(12, 17, kWhite, kLightGray, "%s", Blank);
    scratch = ScratchRecord{true, VarType, number_of_OTU, covariance_values_needed(), "", true};
    mark_pairs_without_weights();
    return 1;
  }
  const ScratchWrite written = write_scratch_file(path);
  write_at(12, 17, kWhite, kLightGray, "%s", Blank);
  if (written == ScratchWrite::Interrupted) return 0;
  if (written == ScratchWrite::Failed) {
    warn_about_file(" Cannot write the covariance file ", covariance_file, "! ");
    return 0;
  }
  scratch = ScratchRecord{true, VarType, number_of_OTU, covariance_values_needed(), path};
  // Read once per job: every quadratic form of the job is summed from memory.
  hold_covariance(path, VarType, number_of_OTU, scratch.values);
  return 1;
}

int weight_on_saturated_pair() {
  const int n = number_of_OTU;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (l_y[i][j] != 0.0f && flagged(i, j)) return 1;
  return 0;
}

int pair_without_variance(int i, int j) {
  return flagged(i, j) ? 1 : 0;
}

namespace {

// The scratch record is this job's file (or its sites) for the VarType in use.
bool scratch_is_this_jobs() {
  return scratch.valid && scratch.var_type == VarType && scratch.otus == number_of_OTU &&
         scratch.values == covariance_values_needed();
}

}  // namespace

int variance_from_file(double& sum) {
  sum = 0.0;
  if (!scratch_is_this_jobs()) return 0;
  if (scratch.from_sites) return variance_from_sites(sum);
  if (covariance_held(VarType, number_of_OTU, scratch.values)) return variance_from_memory(sum);
  std::FILE* f = plat::open_file(scratch.path, "rb");
  if (!f) return 0;
  const int n = number_of_OTU;
  std::vector<double> c;
  c.reserve(static_cast<size_t>(n) * (n - 1) / 2);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) c.push_back(l_y[i][j]);
  const long m = static_cast<long>(c.size());
  FloatReader in(f);
  double s = 0.0;
  bool fits = true;
  if (VarType == kVarFullFile) {
    for (long a = 0; a < m && in.ok; ++a) {
      const double ca = c[a];
      if (ca == 0.0) {
        in.skip(m - a);
        continue;
      }
      // The first value of a row is the variance; the rest count twice.
      const float var = in.get();
      fits = fits && scratch_value_fits(var, true);
      s += ca * ca * var;
      for (long b = a + 1; b < m; ++b) {
        const float cov = in.get();
        fits = fits && scratch_value_fits(cov, false);
        s += ca * c[b] * cov * 2.0;
      }
    }
  } else {
    for (long a = 0; a < m && in.ok; ++a) {
      const float var = in.get();
      fits = fits && scratch_value_fits(var, true);
      s += c[a] * c[a] * var;
    }
  }
  // A damaged value makes the file as good as missing.
  bool ok = in.ok && fits;
  std::fclose(f);
  if (!ok) return 0;
  sum = s;
  return 1;
}

int full_form_from_memory() {
  return scratch_is_this_jobs() && !scratch.from_sites && full_form_held() ? 1 : 0;
}

void forget_scratch_file() {
  scratch = ScratchRecord{};
  std::vector<std::vector<uint8_t>>().swap(no_variance);
}

void warn_covariance_file() {
  warn_about_file(" The covariance file ", covariance_file, " is missing or incomplete! ");
}

}  // namespace fen
