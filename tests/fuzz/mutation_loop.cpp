// A deterministic stand-in for libFuzzer where clang's runtime is not used:
// every seed of a folder is run as it is, then mutated copies of them, from
// a fixed random sequence, so a failing case can be made again by its
// number. On a crash the case is saved in the working folder.
//
//   fuzz_X SEED_FOLDER [--cases=N] [--seconds=S] [--only=K]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define VX_HAS_DEATH_CALLBACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define VX_HAS_DEATH_CALLBACK 1
#endif
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Weak, so a target that defines no such function still links; its address is then null, which
// main tests before the call.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

using Bytes = std::vector<uint8_t>;

// The case being run, for the crash handlers.
const Bytes* g_current = nullptr;
long g_case = -1;

// Reached from a fatal signal or from the sanitizer's death callback, so it uses raw open and
// write instead of stdio streams or heap memory that may be damaged. With no case running,
// g_current is null and nothing is written. A second call for the same case writes the same file
// over again.
void save_current() {
  if (!g_current) return;
  char name[64];
  std::snprintf(name, sizeof name, "fuzz-crash-%ld", g_case);
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  while (done < g_current->size()) {
    const ssize_t w = ::write(fd, g_current->data() + done, g_current->size() - done);
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  ::close(fd);
  const char msg[] = "\nfuzz: the failing case is saved as ";
  (void)!::write(2, msg, sizeof msg - 1);
  (void)!::write(2, name, std::strlen(name));
  (void)!::write(2, "\n", 1);
}

// With the default action back in place, raising the signal again ends the process by that signal,
// so the caller sees a crash and not a normal exit.
void on_fatal_signal(int sig) {
  save_current();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// A xorshift generator: the state must not be zero, since zero would yield only zeros.
struct Rng {
  uint64_t s;
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // Gives 0 for n = 0 without drawing a number, so callers that index must check for empty first.
  size_t below(size_t n) { return n ? static_cast<size_t>(next() % n) : 0; }
};

// Tokens that readers of numbers and layouts tend to get wrong.
const char* const kTokens[] = {
    "0",     "-1",    "1",     "3",      "4",          "9",          "10",
    "32767", "32768", "65536", "-32769", "2147483648", "4294967300", "1e39",
    "-1e39", "nan",   "inf",   "1e-45",  ".",          "-",          "\r\n",
    "\n",    " ",     "\t",    "\xF1",   "\x00",       "\x1A",       "\xEF\xBB\xBF",
    "(",     ")",     ";",     ",",      "'",          "\"",         "%",
    "?"};

// Makes one of nine edits in place; those that need bytes leave an empty b alone. Adding, removing
// or reordering draws from r changes what a given case number produces.
void mutate_once(Bytes& b, const std::vector<Bytes>& seeds, Rng& r) {
  switch (r.below(9)) {
    case 0:  // flip a bit
      if (!b.empty()) b[r.below(b.size())] ^= static_cast<uint8_t>(1u << r.below(8));
      break;
    case 1:  // a random byte
      if (!b.empty()) b[r.below(b.size())] = static_cast<uint8_t>(r.next());
      break;
    case 2: {  // an ASCII digit or a line end in place of a byte
      const char pick[] = "0123456789-.\r\n ";
      if (!b.empty()) b[r.below(b.size())] = static_cast<uint8_t>(pick[r.below(sizeof pick - 1)]);
      break;
    }
    case 3: {  // a token inserted
      const char* t = kTokens[r.below(std::size(kTokens))];
      // The NUL token looks empty to strlen, so it is given its length of 1.
      const size_t len = *t ? std::strlen(t) : 1;
      b.insert(b.begin() + static_cast<long>(r.below(b.size() + 1)), t, t + len);
      break;
    }
    case 4: {  // a run erased
      if (b.empty()) break;
      const size_t at = r.below(b.size());
      const size_t len = 1 + r.below(std::min<size_t>(b.size() - at, 16));
      b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + len));
      break;
    }
    case 5: {  // a run repeated
      if (b.empty() || b.size() > (1u << 16)) break;
      const size_t at = r.below(b.size());
      const size_t len = 1 + r.below(std::min<size_t>(b.size() - at, 64));
      // Copied out first, because a vector's insert must not take its range from the vector
      // itself.
      const Bytes run(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + len));
      b.insert(b.begin() + static_cast<long>(r.below(b.size() + 1)), run.begin(), run.end());
      break;
    }
    case 6:  // cut short
      if (!b.empty()) b.resize(r.below(b.size()));
      break;
    case 7: {  // a piece of another seed spliced in
      const Bytes& o = seeds[r.below(seeds.size())];
      if (o.empty()) break;
      const size_t at = r.below(o.size());
      const size_t len = 1 + r.below(std::min<size_t>(o.size() - at, 256));
      const size_t to = r.below(b.size() + 1);
      // The piece overwrites rather than shifts, and lengthens b only past its end: with 10 bytes,
      // to = 8 and len = 5, two are erased and five put in, leaving 13.
      b.erase(b.begin() + static_cast<long>(to),
              b.begin() + static_cast<long>(std::min(b.size(), to + len)));
      b.insert(b.begin() + static_cast<long>(to), o.begin() + static_cast<long>(at),
               o.begin() + static_cast<long>(at + len));
      break;
    }
    default: {  // a digit string made longer or a number replaced
      if (b.empty()) break;
      // The search runs forward from a random place, so it can land inside a number and replace
      // just its tail: 1234 entered at the 3 keeps 12.
      size_t at = r.below(b.size());
      while (at < b.size() && !(b[at] >= '0' && b[at] <= '9')) ++at;
      if (at == b.size()) break;
      size_t end = at;
      while (end < b.size() && b[end] >= '0' && b[end] <= '9') ++end;
      // Relies on the table's order: its first twelve entries, from 0 to 2147483648, are whole
      // integers.
      const char* t = kTokens[r.below(12)];  // the numbers
      b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(end));
      b.insert(b.begin() + static_cast<long>(at), t, t + std::strlen(t));
      break;
    }
  }
}

// The case depends on k and the seeds alone, not on cases run before it, so --only=K rebuilds it
// as long as the seed folder is the same. Numbers below the seed count give the seeds untouched.
// The seeds must not be empty.
Bytes make_case(long k, const std::vector<Bytes>& seeds) {
  if (k < static_cast<long>(seeds.size())) return seeds[static_cast<size_t>(k)];
  Rng r{0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(k) * 0xD1B54A32D192ED03ull)};
  r.next();
  Bytes b = seeds[r.below(seeds.size())];
  const size_t rounds = 1 + r.below(8);
  for (size_t i = 0; i < rounds; ++i) mutate_once(b, seeds, r);
  return b;
}

std::vector<Bytes> read_seeds(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(e.path());
  // Directory order is unspecified; sorting fixes which seed a number means.
  std::sort(files.begin(), files.end());
  std::vector<Bytes> seeds;
  for (const auto& p : files) {
    std::ifstream in(p, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

// The name includes its equals sign, so the value starts right after it. The first match wins, and
// atol turns text that is no number into 0.
long option(int argc, char** argv, const char* name, long fallback) {
  const size_t len = std::strlen(name);
  for (int i = 2; i < argc; ++i)
    if (std::strncmp(argv[i], name, len) == 0) return std::atol(argv[i] + len);
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SEED_FOLDER [--cases=N] [--seconds=S] [--only=K]\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<Bytes> seeds;
  try {
    seeds = read_seeds(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz: cannot read the seeds in %s: %s\n", argv[1], e.what());
    return 2;
  }
  if (seeds.empty()) {
    std::fprintf(stderr, "fuzz: no seeds in %s\n", argv[1]);
    return 2;
  }
#ifdef VX_HAS_DEATH_CALLBACK
  // A sanitizer report can end the process without one of the signals below, so the case is saved
  // through this callback too.
  __sanitizer_set_death_callback(save_current);
#endif
  // A target's failed check calls abort, which arrives here as SIGABRT.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, on_fatal_signal);

  const long cases = option(argc, argv, "--cases=", 20000);
  const long seconds = option(argc, argv, "--seconds=", 0);
  const long only = option(argc, argv, "--only=", -1);
  const auto start = std::chrono::steady_clock::now();
  long k = only >= 0 ? only : 0;
  // The count is raised to take in all the seeds: --cases=10 with 50 seeds gives 50.
  const long last = only >= 0 ? only + 1 : std::max<long>(cases, static_cast<long>(seeds.size()));
  for (; k < last; ++k) {
    // Bounded by time as well, checked every so often; the cases keep their order.
    if (seconds > 0 && k % 64 == 0 &&
        std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds))
      break;
    const Bytes b = make_case(k, seeds);
    // Points at the loop's own b, so it is cleared below before b is destroyed.
    g_current = &b;
    g_case = k;
    LLVMFuzzerTestOneInput(b.data(), b.size());
    g_current = nullptr;
  }
  std::printf("fuzz: %ld cases from %zu seeds, no fault\n", k - (only >= 0 ? only : 0),
              seeds.size());
  return 0;
}
