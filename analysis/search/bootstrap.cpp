#include "analysis/search/bootstrap.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_values.h"
#include "analysis/driver/progress.h"
#include "analysis/driver/screen_text.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/search/bootstrap_workers.h"
#include "analysis/search/candidate_evaluation.h"
#include "analysis/search/difference_coefficients.h"
#include "analysis/search/search_control.h"
#include "analysis/search/topology_catalogue.h"
#include "analysis/trees/canonical_topology.h"
#include "analysis/trees/fast_neighbor_joining.h"
#include "analysis/trees/neighbor_joining.h"
#include "platform/thread_pool.h"
#include "uikit/screen_frame.h"

namespace fen {

namespace {

// The generator's own state; it lives for the whole run.
Ran1State gen;

constexpr int32_t M1 = 259200, IA1 = 7141, IC1 = 54773;
constexpr int32_t M2 = 134456, IA2 = 8121, IC2 = 28411;
constexpr int32_t M3 = 243000, IA3 = 4561, IC3 = 51349;
constexpr double RM1 = 1.0 / M1, RM2 = 1.0 / M2;

void upper_window() {
  if (Done2) return;
  kit::txt_scre(2, 8, 76, 12, "    ", 59, 1, 63);
  Done2 = 1;
}

// What the distances of a sample are made from; the batch's workers get
// their own copy of the sites so that they read no global.
struct SampleInput {
  int n = 0;
  int32_t P = 0;
  int32_t L = 0;
  float Scale = 1.0f;
  int16_t type = kDistProportion;
  float Const = 1.0f;
  float Gamma = 1.0f;
  Tn93Constants tn93;  // the whole data set's, for every sample
  const SeqMatrix* seq = nullptr;
  bool upper = false;  // the sites are in upper case already
};

SampleInput current_input() {
  SampleInput in;
  in.n = number_of_OTU;
  in.P = number_of_polysites;
  in.L = seq_length;
  in.Scale = Scale;
  in.type = DistanceType;
  in.Const = Const;
  in.Gamma = Gamma;
  if (in.type == kDistTamuraNei || in.type == kDistTamuraNeiGamma) in.tn93 = data_tn93_constants();
  in.seq = &seq;
  return in;
}

void store_pair(FMatrix& out, int j, int k, float value) {
  out[j][k] = value;
  out[k][j] = value;
}

// A newer correction of a sample's proportions; 1.0 where it is undefined.
float sample_correction(const SampleInput& in, const double* x) {
  const Corrected c = correct(in.type, x, in.Const, in.Gamma, in.tn93);
  const float v = static_cast<float>(c.d);
  return c.defined && std::isfinite(v) ? v : 1.0f;
}

typedef float Floats __attribute__((vector_size(16)));
typedef int32_t Ints __attribute__((vector_size(16)));

// row[k] += w where up[k] differs from a, k in [from, n). Four at a time,
// adding 0 elsewhere: the sums start at +0 and only grow, so a 0 added
// leaves every float as it was.
void add_differences(float* row, const int32_t* up, int from, int n, int32_t a, float w) {
  int k = from;
  const Ints av = {a, a, a, a};
  int32_t wbits;
  std::memcpy(&wbits, &w, sizeof w);
  const Ints wv = {wbits, wbits, wbits, wbits};
  for (; k + 4 <= n; k += 4) {
    Ints u;
    Floats x;
    std::memcpy(&u, up + k, sizeof u);
    std::memcpy(&x, row + k, sizeof x);
    const Ints add = wv & (u != av);
    Floats addf;
    std::memcpy(&addf, &add, sizeof addf);
    x += addf;
    std::memcpy(row + k, &x, sizeof x);
  }
  for (; k < n; ++k)
    if (up[k] != a) row[k] += w;
}

// Types 1, 2, 3 and 5: weighted proportions of differing sites, corrected.
// The Poisson form stands in for the gamma one (type 5).
void proportion_distances(const SampleInput& in, const std::vector<int32_t>& marks, FMatrix& out) {
  const int n = in.n;
  const float L = static_cast<float>(in.L);
  // Each site's letters in one case once, not once per pair.
  std::vector<int32_t> up(static_cast<std::size_t>(n));
  for (int32_t s = 0; s < in.P; ++s) {
    if (marks[s] <= 0) continue;
    const float w = static_cast<float>(marks[s]) / in.Scale;
    const std::vector<char>& site = (*in.seq)[s];
    if (in.upper)
      for (int j = 0; j < n; ++j) up[j] = static_cast<unsigned char>(site[j]);
    else
      for (int j = 0; j < n; ++j) up[j] = std::toupper(static_cast<unsigned char>(site[j]));
    for (int j = 0; j < n; ++j) add_differences(out[j].data(), up.data(), j + 1, n, up[j], w);
  }
  const double b = in.type == kDistGammaPoisson ? 1.0 : static_cast<double>(in.Const);
  for (int j = 0; j < n; ++j)
    for (int k = j + 1; k < n; ++k) {
      const float p = out[j][k] / L;
      float v = p;
      if (in.type == kDistJukesCantorGamma) {
        const double x[1] = {p};
        v = sample_correction(in, x);
      } else if (in.type != kDistProportion) {
        v = p / b < 1.0 ? static_cast<float>(-b * std::log(1.0 - p / b)) : 1.0f;
      }
      store_pair(out, j, k, v);
    }
}

// Types 4, 7, 8 and 9: weighted transitions (purine ones apart for 8 and 9)
// and transversions, corrected.
void two_parameter_distances(const SampleInput& in, const std::vector<int32_t>& marks,
                             FMatrix& out) {
  const int n = in.n;
  const float L = static_cast<float>(in.L);
  const bool purines = in.type == kDistTamuraNei || in.type == kDistTamuraNeiGamma;
  std::vector<int32_t> drawn;
  for (int32_t s = 0; s < in.P; ++s)
    if (marks[s] > 0) drawn.push_back(s);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      float p = 0.0f, q = 0.0f, r = 0.0f;
      for (int32_t s : drawn) {
        const char a = (*in.seq)[s][i];
        const int t = type(a, (*in.seq)[s][j]);
        if (t == 1) {
          p += static_cast<float>(marks[s]) / in.Scale;
          if (purines && (base_index(a) == 0 || base_index(a) == 2))
            r += static_cast<float>(marks[s]) / in.Scale;
        } else if (t == 2) {
          q += static_cast<float>(marks[s]) / in.Scale;
        }
      }
      p /= L;
      q /= L;
      r /= L;
      float v = 1.0f;
      if (in.type == kDistKimuraGamma) {
        const double x[2] = {p, q};
        v = sample_correction(in, x);
      } else if (purines) {
        const double x[3] = {r, static_cast<double>(p) - r, q};
        v = sample_correction(in, x);
      } else if (2.0f * p + q < 1.0f && 2.0f * q < 1.0f) {
        v = static_cast<float>(-0.5 * std::log((1.0 - 2.0 * p - q) * std::sqrt(1.0 - 2.0 * q)));
      }
      store_pair(out, i, j, v);
    }
}

void sample_distances(const SampleInput& in, const std::vector<int32_t>& marks, FMatrix& out) {
  for (int i = 0; i < in.n; ++i)
    for (int j = 0; j < in.n; ++j) out[i][j] = 0.0f;
  if (proportions_used(in.type) > 1)
    two_parameter_distances(in, marks, out);
  else
    proportion_distances(in, marks, out);
}

// One value of a started generator; -1 when its table index falls outside
// the table.
inline double next_value(Ran1State& g) {
  g.ix1 = (IA1 * g.ix1 + IC1) % M1;
  g.ix2 = (IA2 * g.ix2 + IC2) % M2;
  g.ix3 = (IA3 * g.ix3 + IC3) % M3;
  const int32_t j = 1 + (97 * g.ix3) / M3;
  if (j > 97 || j < 1) return -1.0;
  const double temp = g.r[j];
  g.r[j] = (g.ix1 + g.ix2 * RM2) * RM1;
  return temp;
}

// Everything the generator's next values depend on.
struct GeneratorState {
  Ran1State g;
  int16_t seed = 0;
};

// ran1 on a state of its own: -1 when its table index falls outside the table.
double ran1_of(GeneratorState& s) {
  int32_t id = s.seed;
  const double v = ran1(s.g, &id);
  s.seed = static_cast<int16_t>(id);
  return v;
}

inline double counted_if_bad(double v, int& bad) {
  if (v >= 0.0) return v;
  ++bad;
  return 0.0;
}

// The draws of one sample from generator state s, on any thread: P stored
// sites of L, L * Scale draws. `bad` counts the values the generator could
// not give (the caller tells them).
void draw_sites(GeneratorState& s, int32_t P, int32_t L, float scale, std::vector<int32_t>& marks,
                int& bad) {
  marks.assign(static_cast<std::size_t>(P), 0);
  const float share = static_cast<float>(static_cast<double>(P) / L);
  const double wanted = static_cast<double>(L) * static_cast<double>(scale);
  int32_t m = 0;
  // Until the generator has started, one call at a time.
  for (; m < wanted && (s.seed < 0 || s.g.iff == 0); ++m) {
    const float u = static_cast<float>(counted_if_bad(ran1_of(s), bad));
    // With no stored site a draw of exactly 0 must not pick one.
    if (share >= u && P > 0)
      ++marks[static_cast<std::size_t>(static_cast<int>(P * counted_if_bad(ran1_of(s), bad)))];
  }
  // Then with its state held here, where it stays in registers: the same
  // values as calling it, at a fraction of the cost.
  Ran1State g = s.g;
  for (; m < wanted; ++m) {
    const float u = static_cast<float>(counted_if_bad(next_value(g), bad));
    if (share >= u && P > 0)
      ++marks[static_cast<std::size_t>(static_cast<int>(P * counted_if_bad(next_value(g), bad)))];
  }
  s.g = g;
}

void tell_bad_draws(int bad) {
  if (bad > 0) write_at(1, 24, kWhite, kBlack, "Error in random!");
}

GeneratorState saved_generator() {
  return {gen, seed};
}

void restore_generator(const GeneratorState& g) {
  gen = g.g;
  seed = g.seed;
}

// The draws of one sample, from the program's generator.
void draw_sites(std::vector<int32_t>& marks) {
  GeneratorState s = saved_generator();
  int bad = 0;
  draw_sites(s, number_of_polysites, seq_length, Scale, marks, bad);
  restore_generator(s);
  tell_bad_draws(bad);
}

}  // namespace

double ran1(Ran1State& g, int32_t* idum) {
  if (*idum < 0 || g.iff == 0) {
    g.iff = 1;
    g.ix1 = (IC1 - *idum) % M1;
    g.ix1 = (IA1 * g.ix1 + IC1) % M1;
    g.ix2 = g.ix1 % M2;
    g.ix1 = (IA1 * g.ix1 + IC1) % M1;
    g.ix3 = g.ix1 % M3;
    for (int j = 1; j <= 97; ++j) {
      g.ix1 = (IA1 * g.ix1 + IC1) % M1;
      g.ix2 = (IA2 * g.ix2 + IC2) % M2;
      g.r[j] = (g.ix1 + g.ix2 * RM2) * RM1;
    }
    *idum = 1;
  }
  return next_value(g);
}

double ran1(int16_t* idum) {
  int32_t id = *idum;
  const double v = ran1(gen, &id);
  *idum = static_cast<int16_t>(id);
  if (v < 0.0) {
    write_at(1, 24, kWhite, kBlack, "Error in random!");
    return 0.0;
  }
  return v;
}

void reset_generator() {
  gen = Ran1State{};
}

int rand_new(int range) {
  return static_cast<int>(range * ran1(&seed));
}

int32_t number_of_draws(int32_t L, float Scale) {
  const double wanted = static_cast<double>(L) * static_cast<double>(Scale);
  int32_t m = 0;
  while (m < wanted) ++m;
  return m;
}

void bootstrap_distances() {
  draw_sites(mark);
  if (DistanceType == kDistGammaPoisson) Const = 1.0f;
  sample_distances(current_input(), mark, d);
  mark.clear();
  mark.shrink_to_fit();
}

namespace {

void known_tree_lines() {
  upper_window();
  write_at(4, 9, kLightCyan, kCyan, Study_tree, Dt);
  write_at(4, 10, kLightCyan, kCyan,
           " We already have it in our list!                                      ");
  write_at(4, 11, kLightCyan, kCyan, "%s", Blank);
}

void replication_line(int32_t rep) {
  progress(Step::Bootstrap, done_replications + rep + 1,
           done_replications + number_of_replications);
  lower_status_window();
  write_at(12, 17, kWhite, kLightGray, "  Replication #%ld out of %ld        ",
           static_cast<long>(done_replications + rep + 1),
           static_cast<long>(done_replications + number_of_replications));
}

// The data's distances, filled once in a batch and copied after that: they
// depend on nothing a batch changes, so the copy has the bits of a fill.
struct DataDistances {
  FMatrix d;
  bool held = false;
  // The distance the upper window's already-known lines show, -1 none: the
  // same three lines again would change no cell (only the replication line
  // is written between two known trees).
  int known_lines = -1;
};

void data_distances(DataDistances* keep) {
  if (!keep || !keep->held) {
    fill_distances();
    if (keep) {
      keep->d = d;
      keep->held = true;
    }
    return;
  }
  for (std::size_t i = 0; i < d.size(); ++i)
    std::copy(keep->d[i].begin(), keep->d[i].end(), d[i].begin());
}

// Study of one replication's tree (in branch and topo): 0 go on, else the
// batch's status. A worker may have held the data's distances and the
// coefficients of D ready.
int judge_replication(int32_t rep, int dt, const std::string& key, DataDistances* keep = nullptr,
                      const FMatrix* coefficients = nullptr) {
  if (is_this_a_new_tree_known(dt, key)) {
    if (keep) keep->known_lines = -1;
    data_distances(keep);
    offer_coefficients(coefficients);
    const int r = study_this_tree();
    offer_coefficients(nullptr);
    if (r != 0) return r;
  } else if (!keep || keep->known_lines != Dt) {
    known_tree_lines();
    if (keep) keep->known_lines = Dt;
  }
  replication_line(rep);
  return 0;
}

// The reference does not change within a batch: a new one ends it.
int look_for_tree_one_core() {
  const ReferenceRows ref = reference_rows();
  for (int32_t rep = 0; rep < number_of_replications; ++rep) {
    if (postoi()) return 2;
    bootstrap_distances();
    grab_NJ();
    fast_NJ_tree();
    free_NJ();
    make_topo();
    const int r = judge_replication(rep, distance_to(ref, topo, number_of_OTU),
                                    topology_key(topo, number_of_OTU));
    if (r != 0) return r;
  }
  return 0;
}

// One replication worked ahead: its draws and the generator state after
// them, its distances, NJ tree and topology.
struct Replication {
  std::vector<int32_t> marks;
  GeneratorState after;
  int bad_draws = 0;
  FMatrix d;
  ChMatrix branch;
  ChMatrix topo;
  std::vector<int16_t> work;
  std::vector<int16_t> cluster;
  int nj = 0;
  int dt = -1;  // topological distance and catalogue key of topo
  std::string key;
  FMatrix coefficients;  // of D against the ME tree, when `coefficients_made`
  int coefficients_made = 0;
  int32_t built = -1;  // the replication whose build is in the slot (under Batch::state)
};

// The slots of the parallel batches, kept from one batch to the next (the
// search comes back for another after an adoption, the user for another
// round) while they are small.
std::vector<Replication> kept_slots;
constexpr double kKeptSlotBytes = 16.0 * 1024 * 1024;

// How a parallel batch's replications pass between the threads. One thread
// at a time draws (`drawing`), in order, so the generator runs through the
// samples as on one core whichever thread draws them; it draws several
// ahead of the builders in one stretch, so that a builder rarely waits for
// a draw (a draw handed over one by one costs more in wake-ups than the
// draw). Replication k is drawn into slot k % window only once the main
// thread has taken replication k - window out of it. Counts, flags and the
// slots' `built` are under `state`.
struct Batch {
  SampleInput in;
  ReferenceRows ref;
  // The ME tree's coefficients of S: only an adoption, which ends the batch,
  // changes them.
  FMatrix me;
  int16_t dt_2_done = 0, dt_4_done = 0;
  std::vector<Replication>* slots = nullptr;
  int32_t N = 0;
  int32_t window = 0;
  int32_t ahead = 1;         // a stretch of draws ends with this many drawn and not claimed
  GeneratorState generator;  // after every drawn replication; the drawer's alone

  std::mutex state;
  std::condition_variable work;   // a worker waits for something to draw or build
  std::condition_variable ready;  // the main thread waits for its replication
  int32_t drawn = 0, claimed = 0, taken = 0;
  bool drawing = false;
  int work_waiters = 0;
  // Workers that went back to the pool with every slot full, and the set
  // that sends them again.
  std::vector<int> idle;
  plat::JobSet* helpers = nullptr;
  int32_t awaited = -1;
  std::atomic<bool> stop{false};  // also read by builders without the lock

  Replication& slot(int32_t k) { return (*slots)[static_cast<std::size_t>(k % window)]; }
};

// Draws replications from `drawn` on, while fewer than `ahead` wait to be
// claimed and their slots are free; each is handed out as soon as it is
// drawn. Called with the lock by the thread that set `drawing`; the draws
// themselves are made without it.
void draw_stretch(Batch& b, std::unique_lock<std::mutex>& lock, int32_t ahead) {
  for (;;) {
    const int32_t k = b.drawn;
    if (b.stop || k >= b.N || k >= b.taken + b.window || k - b.claimed >= ahead) break;
    lock.unlock();
    Replication& rep = b.slot(k);
    rep.bad_draws = 0;
    draw_sites(b.generator, b.in.P, b.in.L, b.in.Scale, rep.marks, rep.bad_draws);
    rep.after = b.generator;
    lock.lock();
    b.drawn = k + 1;
    if (b.awaited == k) b.ready.notify_one();
    if (b.work_waiters > 0) b.work.notify_one();
  }
  b.drawing = false;
  if (b.work_waiters > 0) b.work.notify_all();
}

// A tree the catalogue already holds is never studied, so its coefficients
// of D are not needed; one found later in the batch is (the catalogue only
// grows in a batch), and one missed here has them worked out by the study.
bool may_be_studied(const Batch& b, const Replication& rep) {
  if (rep.dt <= 0) return false;  // the ME tree itself, or no reference
  if ((rep.dt == 2 && b.dt_2_done == 1) || (rep.dt == 4 && b.dt_4_done == 1)) return false;
  return !catalogue_holds(rep.dt, rep.key);
}

// Builds claimed replication k, without the lock; false when the batch
// ended meanwhile.
bool build(Batch& b, int32_t k) {
  Replication& rep = b.slot(k);
  const int n = b.in.n;
  sample_distances(b.in, rep.marks, rep.d);
  rep.coefficients_made = 0;
  if (b.stop.load(std::memory_order_relaxed)) return false;
  rep.nj = fast_NJ_tree(rep.d, rep.branch, rep.work, rep.cluster);
  if (rep.nj == 1) {
    make_topo(rep.branch, rep.topo, n);
    rep.dt = distance_to(b.ref, rep.topo, n);
    rep.key = topology_key(rep.topo, n);
    if (b.stop.load(std::memory_order_relaxed)) return false;
    if (may_be_studied(b, rep))
      rep.coefficients_made = coefficients_of_D(rep.branch, n, b.me, rep.coefficients);
  }
  return true;
}

void mark_built(Batch& b, int32_t k) {
  b.slot(k).built = k;
  if (b.awaited == k) b.ready.notify_one();
}

// Worker `id`: builds what is drawn, draws when nobody does and there is
// room, waits while a stretch is being drawn, until the batch is over or
// all is claimed. With every slot full it goes back to the pool, whose
// threads a study on the main thread may want, until free_slot sends it
// again.
void build_ahead(Batch& b, int id) {
  std::unique_lock<std::mutex> lock(b.state);
  for (;;) {
    if (b.stop || b.claimed >= b.N) return;
    if (b.claimed < b.drawn) {
      const int32_t k = b.claimed++;
      lock.unlock();
      const bool built = build(b, k);
      lock.lock();
      if (built) mark_built(b, k);
    } else if (b.drawing) {
      ++b.work_waiters;
      b.work.wait(lock);
      --b.work_waiters;
    } else if (b.drawn < b.taken + b.window) {
      b.drawing = true;
      draw_stretch(b, lock, b.ahead);
    } else {
      b.idle.push_back(id);
      return;
    }
  }
}

// Replication k, built. Until it is, this thread builds what is drawn and
// not claimed, and draws when nobody does and k is not drawn yet: so the
// batch goes on with no worker at all, and the thread works while it waits.
Replication& wait_for(Batch& b, int32_t k) {
  Replication& rep = b.slot(k);
  std::unique_lock<std::mutex> lock(b.state);
  for (;;) {
    if (rep.built == k) return rep;
    if (b.claimed < b.drawn) {
      const int32_t c = b.claimed++;
      lock.unlock();
      build(b, c);
      lock.lock();
      mark_built(b, c);
    } else if (b.claimed == k && !b.drawing) {
      b.drawing = true;
      draw_stretch(b, lock, 1);
    } else {
      b.awaited = k;
      b.ready.wait(lock);
      b.awaited = -1;
    }
  }
}

// Replication k's slot is free again; a worker that went back to the pool
// is sent again once a few slots are.
constexpr int32_t kWakeAfter = 4;

void free_slot(Batch& b, int32_t k) {
  std::lock_guard<std::mutex> lock(b.state);
  b.taken = k + 1;
  if (!b.idle.empty() && b.drawn < b.N && b.taken + b.window - b.drawn >= kWakeAfter) {
    b.helpers->submit(b.idle.back());
    b.idle.pop_back();
  }
}

void end_batch(Batch& b) {
  std::lock_guard<std::mutex> lock(b.state);
  b.stop = true;
  b.work.notify_all();
}

// Leaves the program's state as the one-core step of this replication
// would: its distances and tree in d, branch and topo, no marks, no NJ rows.
// `from` moved into `into` where the shapes agree (the slot's storage goes
// back to its worker, which writes every cell anew), copied otherwise.
template <typename M>
void take_rows(M& into, M& from, int rows) {
  const bool same = static_cast<int>(into.size()) == rows &&
                    static_cast<int>(from.size()) == rows &&
                    (rows == 0 || into[0].size() == from[0].size());
  if (same) {
    into.swap(from);
    return;
  }
  for (int i = 0; i < rows; ++i) std::copy(from[i].begin(), from[i].end(), into[i].begin());
}

void take_replication(const ReferenceRows& ref, Replication& rep) {
  const int n = number_of_OTU;
  tell_bad_draws(rep.bad_draws);
  mark.clear();
  mark.shrink_to_fit();
  if (DistanceType == kDistGammaPoisson) Const = 1.0f;
  take_rows(d, rep.d, n);
  if (rep.nj != 1) {
    // d still holds the sample's distances: only the global form copes.
    grab_NJ();
    fast_NJ_tree();
    free_NJ();
    make_topo();
    rep.dt = distance_to(ref, topo, n);
    rep.key = topology_key(topo, n);
    return;
  }
  free_NJ();
  take_rows(branch, rep.branch, 2 * n - 3);
  if (static_cast<int>(topo.size()) != n - 3 || topo[0].size() != static_cast<size_t>(n))
    topo = ch_matrix(n - 3, n);
  take_rows(topo, rep.topo, n - 3);
}

double slot_bytes(int n) {
  return 11.0 * n * n + 64.0;
}

// Slots for a batch at this size, within a quarter of a gigabyte: a few
// replications a worker ahead, so that a study on this thread rarely holds
// the workers up.
int32_t window_for(int workers, int n, int32_t N) {
  const int32_t affordable = static_cast<int32_t>(std::min(1e6, 268435456.0 / slot_bytes(n)));
  return std::max<int32_t>(1, std::min({N, 4 * static_cast<int32_t>(workers), affordable}));
}

// Room for the batch's rows in every slot. Here, not in the workers: only
// this thread can tell of a lack of memory.
void fit_slots(std::vector<Replication>& slots, int32_t window, int n) {
  if (static_cast<int32_t>(slots.size()) < window) slots.resize(static_cast<std::size_t>(window));
  for (Replication& rep : slots) {
    if (rep.d.size() != static_cast<std::size_t>(n) || rep.d[0].size() != rep.d.size())
      rep.d = square_matrix(n);
    if (rep.branch.size() != static_cast<std::size_t>(2 * n - 3) ||
        rep.branch[0].size() != static_cast<std::size_t>(n))
      rep.branch = ch_matrix(2 * n - 3, n);
    rep.built = -1;
  }
}

// The replications are drawn in order and built ahead by the workers (and
// by this thread while it waits); they are taken in order, the keyboard
// tested before each one, and after an early end the generator goes back to
// where the one-core run would have left it.
int look_for_tree_parallel(int workers) {
  const int n = number_of_OTU;
  Batch b;
  b.N = number_of_replications;
  b.window = window_for(workers, n, b.N);
  b.ahead = std::min<int32_t>(b.window, 2 * workers);
  b.in = current_input();
  if (b.in.type == kDistGammaPoisson) b.in.Const = 1.0f;
  // The workers read their own copy: nothing global can change under them.
  // Where only equality counts, in upper case once rather than per sample.
  SeqMatrix sites(seq.begin(), seq.begin() + number_of_polysites);
  if (proportions_used(b.in.type) <= 1) {
    for (std::vector<char>& site : sites)
      for (char& c : site) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    b.in.upper = true;
  }
  b.in.seq = &sites;
  b.ref = reference_rows();
  b.me = l_y;
  b.dt_2_done = Dt_2_Done;
  b.dt_4_done = Dt_4_Done;
  fit_slots(kept_slots, b.window, n);
  b.slots = &kept_slots;
  b.generator = saved_generator();

  GeneratorState before = b.generator;
  DataDistances data;
  FMatrix coefficients;
  std::string key;
  int r = 0;
  {
    plat::JobSet helpers(workers - 1, [&](int id) { build_ahead(b, id); });
    b.helpers = &helpers;
    for (int h = 0; h + 1 < workers; ++h) helpers.submit(h);
    for (int32_t rep = 0; rep < b.N; ++rep) {
      if (postoi()) {
        r = 2;
        break;
      }
      Replication& taken = wait_for(b, rep);
      take_replication(b.ref, taken);
      before = taken.after;
      const int dt = taken.dt;
      // Swapped, not moved: the strings stay with the threads that make them.
      key.swap(taken.key);
      const bool made = taken.coefficients_made == 1;
      if (made) std::swap(coefficients, taken.coefficients);
      free_slot(b, rep);
      r = judge_replication(rep, dt, key, &data, made ? &coefficients : nullptr);
      if (r != 0) break;
    }
    end_batch(b);
  }
  restore_generator(before);
  if (static_cast<double>(kept_slots.size()) * slot_bytes(n) > kKeptSlotBytes)
    std::vector<Replication>().swap(kept_slots);
  return r;
}

int workers_for_batch() {
  int workers = bootstrap_workers;
  if (workers == 0) workers = plat::thread_count();
  // Small batches and trees are not worth the threads.
  if (number_of_replications < 4 || number_of_OTU < 4 || OnlyMatrix == 1) return 1;
  if (static_cast<int32_t>(seq.size()) < number_of_polysites) return 1;
  return workers;
}

}  // namespace

int look_for_tree() {
  const int workers = workers_for_batch();
  if (workers <= 1) return look_for_tree_one_core();
  return look_for_tree_parallel(workers);
}

}  // namespace fen
