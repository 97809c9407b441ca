/*
 * Runs the menu-driven job flow with nobody at the screen, taking the replies from the command
 * line. batch_main checks the options and files, fills the file-wide run object, sets the flow's
 * globals and installs kAnswers and the two sinks before it calls fenlak(). During the flow,
 * menus, questions and file picks come back through these callbacks, which read run; progress goes
 * to standard error and summary rows to standard output. A callback that cannot honour an option
 * sets run.failed, which feeds the exit status.
 */
#include "analysis/driver/batch_run.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/batch_options.h"
#include "analysis/driver/job_flow.h"
#include "analysis/driver/option_dialogs.h"
#include "analysis/driver/option_values.h"
#include "analysis/driver/progress.h"
#include "analysis/search/bootstrap_support.h"
#include "analysis/trees/report_summary.h"
#include "platform/path_names.h"
#include "platform/platform.h"
#include "platform/thread_pool.h"
#include "uikit/answers.h"
#include "uikit/input.h"

namespace fen {

namespace {

constexpr char kVersion[] = "fenlak (VORNEX) 0.1\n";
// One past the last job, so sequence_path's job loop takes it as the request to stop.
constexpr int kQuitItem = kLastJob + 1;

struct Run {
  BatchOptions opt;
  std::string path;       // the data file, as the picker would give it
  std::string tree_path;  // the given tree's file, likewise
  bool matrix = false;
  bool job_given = false;  // the job menu has had its one answer
  bool failed = false;     // something the run needed did not happen
};
Run run;

std::string trimmed(std::string_view text) {
  std::size_t a = 0, b = text.size();
  while (a < b && text[a] == ' ') ++a;
  while (b > a && text[b - 1] == ' ') --b;
  return std::string(text.substr(a, b - a));
}

// A box's lines joined into one line of standard error.
std::string one_line(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string part = trimmed(text.substr(start, end - start));
    if (!part.empty()) out += (out.empty() ? "" : " ") + part;
    start = end + 1;
  }
  return out;
}

void end_progress();

// Closes a half-drawn progress line first so the message starts on its own line. It does not mark
// the run as failed; callers that mean failure set run.failed themselves.
void complain(const std::string& what) {
  end_progress();
  std::fprintf(stderr, "fenlak: %s: %s\n", run.opt.file.c_str(), what.c_str());
}

std::string lower_extension(const std::string& path) {
  std::string e = plat::extension_of(path);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// A PHYLIP matrix opens with its count alone on the first line; a PHYLIP
// alignment has the count of sites beside it.
bool starts_with_lone_count(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char line[256] = {};
  bool lone = false;
  if (std::fgets(line, sizeof line, f)) {
    int n = 0, used = 0;
    // sscanf does not count %n, so 1 means the number was read. The blank before %n also skips the
    // line feed, so used reaches the terminator only when nothing follows: "5\n" gives 2 and
    // passes, "5 120\n" stops at the 1 and does not.
    lone = std::sscanf(line, " %d %n", &n, &used) == 1 && line[used] == '\0' && n > 0;
  }
  std::fclose(f);
  return lone;
}

bool is_matrix_file(const std::string& path) {
  const std::string e = lower_extension(path);
  // phy and phylip serve for both kinds, so those files are opened and judged by their first line;
  // these four extensions settle it alone.
  if (e == "dis" || e == "dist" || e == "dst" || e == "mat") return true;
  return (e == "phy" || e == "phylip") && starts_with_lone_count(path);
}

// invert's rule: nucleotides when at least 90 % of the letters that are
// not gaps or N are A, C, G, T or U.
bool site_file_is_nucleotide() {
  std::string pos = run.path;
  kit::filnam(pos, "POS");
  std::FILE* f = plat::open_file(pos, "rb");
  if (!f) return true;
  auto line = [f]() {
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF && c != '\n';) text.push_back(static_cast<char>(c));
    return text;
  };
  line();  // the title
  long n = 0;
  std::sscanf(line().c_str(), "%ld", &n);
  for (long i = 0; i < n && !std::feof(f); ++i) line();
  long nucleotides = 0, letters = 0;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    const int u = std::toupper(c);
    if (!std::isalpha(u) || u == 'N') continue;
    ++letters;
    if (std::strchr("ACGTU", u)) ++nucleotides;
  }
  std::fclose(f);
  // Whole-number form of the 90 % test: 9 of 10 gives 90 >= 90 and passes, 8 of 9 gives 80 >= 81
  // and fails. No letters at all counts as nucleotides.
  return letters == 0 || nucleotides * 10 >= letters * 9;
}

// ---- progress on standard error ----

using Clock = std::chrono::steady_clock;

struct Watch {
  Clock::time_point start, step_start, printed;
  Step step = Step::Adopted;
  bool any = false;       // a line has been printed
  bool open = false;      // a terminal line waits for its line end
  bool terminal = false;  // standard error is a terminal (asked once per run)
  int64_t adoptions = 0;
};
Watch watch;

const char* step_name(Step s) {
  switch (s) {
    case Step::Distances:
      return "distances";
    case Step::Covariances:
      return "covariances";
    case Step::NJ:
      return "NJ tree";
    case Step::Pass2:
      return "distance-2 pass";
    case Step::Pass4:
      return "distance-4 pass";
    case Step::Bootstrap:
      return "bootstrap";
    case Step::Adopted:
      return "new ME tree";
    case Step::StandardErrors:
      return "standard errors";
  }
  return "";
}

const char* step_unit(Step s) {
  switch (s) {
    case Step::Distances:
      return " rows";
    case Step::Covariances:
      return " pairs";
    case Step::StandardErrors:
      return " sites";
    case Step::Pass2:
      return " branches";
    case Step::Pass4:
      return " trees";
    case Step::Bootstrap:
      return " replications";
    default:
      return "";
  }
}

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void print_progress(Step s, int64_t done, int64_t total, Clock::time_point now) {
  char line[200];
  int k = std::snprintf(line, sizeof line, "fenlak: %s", step_name(s));
  auto add = [&](const char* fmt, auto... v) {
    // snprintf returns the length it wanted, not what fitted, so k can pass the end of line;
    // further pieces are then dropped instead of written outside the buffer.
    if (k >= 0 && k < static_cast<int>(sizeof line))
      k += std::snprintf(line + k, sizeof line - static_cast<std::size_t>(k), fmt, v...);
  };
  if (total > 0) add(" %" PRId64 " of %" PRId64 "%s", done, total, step_unit(s));
  if (watch.adoptions > 0) add(", %" PRId64 " adopted, S = %.6f", watch.adoptions, S_ME);
  add(", %.0f s", seconds(now - watch.start));
  // The estimate assumes the step keeps its pace: 200 of 800 after 30 s gives 30 * 600 / 200 = 90
  // s left. Testing done > 0 avoids a division by zero.
  if (total > 0 && done > 0 && done < total) {
    const double left = seconds(now - watch.step_start) * static_cast<double>(total - done) /
                        static_cast<double>(done);
    add(", about %.0f s left", left);
  }
  // Returning to column one and clearing to the line's end lets a shorter line replace a longer
  // one. No line end is written, so open records that end_progress owes one.
  if (plat::stderr_is_terminal()) {
    std::fprintf(stderr, "\r%s\x1b[K", line);
    watch.open = true;
  } else {
    std::fprintf(stderr, "%s\n", line);
  }
  std::fflush(stderr);
  watch.printed = now;
  watch.any = true;
}

// Redrawn in place at most ten times a second on a terminal; elsewhere one
// line per step and at most one every ten seconds.
void on_progress(Step s, int64_t done, int64_t total) {
  // Every pass computes the distances again; only the first time is news.
  if (s == Step::Distances && watch.any && watch.step != Step::Distances) return;
  const Clock::time_point now = Clock::now();
  // Counted even when no line is due, so the next printed line shows the full number of adoptions.
  if (s == Step::Adopted) ++watch.adoptions;
  const bool new_step = s != watch.step;
  if (new_step) {
    watch.step = s;
    watch.step_start = now;
  }
  const double since = seconds(now - watch.printed);
  const bool due = watch.terminal ? since >= 0.1 : (new_step || since >= 10.0);
  // printed starts at the launch time, so without the test of any the first report could be held
  // back as too early.
  if (!watch.any || due) print_progress(s, done, total, now);
}

void end_progress() {
  if (watch.open) std::fputc('\n', stderr);
  watch.open = false;
}

// ---- the answers ----

int menu_answer(const kit::MEN* m) {
  const BatchOptions& o = run.opt;
  if (m == &DataTypes) return run.matrix ? 1 : 2;
  if (m == &Job) {
    // The flow shows this menu again after each job, so the second request must end its loop or
    // the same job would run forever.
    if (run.job_given) return kQuitItem;
    run.job_given = true;
    return o.job;
  }
  if (m == &Type || m == &NucleotideType) {
    if (m == &Type && o.correction > kLastProteinCorrection) {
      complain(std::string("--correction=") + correction_option_name(o.correction) +
               " applies to nucleotides only; these are proteins");
      run.failed = true;
      return 0;
    }
    return o.correction ? o.correction : (m == &NucleotideType ? kDistJukesCantor : kDistPoisson);
  }
  if (m == &SiteExclusion) return o.gaps;
  if (m == &WhatSave) return o.save;
  if (m == &Strategy) return o.strategy ? o.strategy : kSearchNeighboursThenBootstrap;
  if (m == &Sign) return o.significance ? o.significance : 3;
  if (m == &BootsScale) return o.scale ? o.scale : 1;
  if (m == &RepNum) return o.replications ? o.replications : 3;
  if (m == &SupportReps) return o.support_replications ? o.support_replications : 3;
  if (m == &SupportTree) return o.per_replication;
  complain(std::string("unexpected menu: ") + trimmed(m->title ? m->title : "?"));
  run.failed = true;
  return 0;
}

// Omitted values count as the defaults, 1 for the scale and 3 for the replications; one differing
// value, such as scale 2, turns both the strategy question and the bootstrap question to no.
bool default_bootstrap() {
  return (run.opt.scale == 0 || run.opt.scale == 1) &&
         (run.opt.replications == 0 || run.opt.replications == 3);
}

// Questions are matched by their whole text without outer blanks, so a rewording in the flow must
// be repeated here; otherwise the question is reported as unexpected and the run fails.
int ask_answer(std::string_view question) {
  const BatchOptions& o = run.opt;
  const std::string q = trimmed(question);
  if (q == "Deleting all TRE-files for this set.  OK?") return 1;
  if (q == "Is it nucleotide sequences?")
    return o.data_type ? o.data_type == kNucleotide : site_file_is_nucleotide();
  // variances_of_job uses ForcedVarType without asking, but kJobSupportOfME can put this question
  // whatever was forced, so the option has to be honoured here as well.
  if (q == trimmed(CovRough)) return o.variances == 0 || o.variances == kVarRough;
  if (q == "Would you like to save the distance matrix?") return o.save_matrix;
  if (q == "Use default search strategy?")
    return (o.strategy == 0 || o.strategy == kSearchNeighboursThenBootstrap) && default_bootstrap();
  if (q == "Default: 1000 replications, scaling = 0.1. OK?") return default_bootstrap();
  if (q == "Default significance level is 95%. OK?")
    return o.significance == 0 || o.significance == 3;
  if (q == "Continue with bootstrapping?") return 0;
  if (q == "Start with the last saved ME tree?") return o.start == 0 || o.start == 1;
  // With start 0 the first saved tree offered is taken, or NJ is recomputed; 1 and 2 insist on one
  // saved tree and fail the run when the flow asks past it; other values decline both saved trees
  // and recompute.
  if (q == "Start with the saved NJ tree?" || q == "Would you like to recompute NJ tree?") {
    if (o.start == 1) {
      complain("--start=saved-me: the data set has no saved ME tree");
      run.failed = true;
      return 0;
    }
    if (q == "Start with the saved NJ tree?") return o.start == 0 || o.start == 2;
    if (o.start == 2) {
      complain("--start=saved-nj: the data set has no saved NJ tree");
      run.failed = true;
      return 0;
    }
    return 1;
  }
  if (q == "Would you like to interrupt the process?") return 1;
  complain("unexpected question: " + q);
  run.failed = true;
  return 0;
}

// A box that says a file was not written: the run has failed, whatever
// the job goes on to do.
bool tells_of_a_failed_write(const std::string& m) {
  // rfind from position 0 can match only at the very start, which works because one_line has
  // already removed the leading blank of the box text.
  for (const char* head : {"Could not write", "Cannot write", "Cannot save"})
    if (m.rfind(head, 0) == 0) return true;
  return false;
}

// Every box but the closing one goes to standard error. A plain warning leaves the status alone;
// failures the flow counts itself arrive through failed_steps().
void tell(std::string_view message) {
  const std::string m = one_line(message);
  if (m == "We are done!  Press any key!") return;
  if (tells_of_a_failed_write(m)) run.failed = true;
  complain(m);
}

// The argument arrives holding the file masks and leaves holding a path; the tree masks are the
// sign that the given tree is wanted, not the data file.
void pick(std::string& pattern_path) {
  pattern_path = pattern_path == kTreeMasks ? run.tree_path : run.path;
}

// Only the gamma parameter is typed; its option was checked when parsed, so
// the prompt's own check never has to refuse it.
std::string line(std::string_view) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(run.opt.gamma));
  return text;
}

[[noreturn]] void out_of_memory() {
  complain("not enough memory for this data set");
  plat::exit_program(1);
}

const kit::Answers kAnswers = {menu_answer, ask_answer, tell, pick, line, out_of_memory};

// claim_folders takes the data folder from the part before the last slash, so the path is made
// full here. A current folder of "/" is handled apart to avoid a doubled slash.
std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string dir = plat::current_dir();
  return dir == "/" ? "/" + path : dir + "/" + path;
}

int usage_error(const std::string& what) {
  std::fprintf(stderr, "fenlak: %s\nTry 'fenlak --help' for more information.\n", what.c_str());
  return 2;
}

// One line of the summary table on standard output, for the pipeline.
void print_summary_line(const std::string& line) {
  const std::string text = line + "\n";
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    run.failed = true;
}

}  // namespace

int batch_main(int argc, char** argv) {
  std::string error;
  run = Run{};
  switch (parse_batch_options(argc, argv, run.opt, error)) {
    case BatchParse::Help:
      std::fputs(batch_usage(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case BatchParse::Version:
      std::fputs(kVersion, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case BatchParse::UsageError:
      return usage_error(error);
    case BatchParse::Run:
      break;
  }
  const BatchOptions& o = run.opt;
  std::FILE* probe = std::fopen(o.file.c_str(), "rb");
  if (!probe) {
    complain(std::string("cannot open it: ") + std::strerror(errno));
    return 1;
  }
  std::fclose(probe);
  run.matrix = is_matrix_file(o.file);
  // The matrix path never shows the job menu: it builds the NJ tree and then searches unless
  // OnlyNJ is set, so only these two jobs have a meaning there.
  if (run.matrix && o.job != kJobNJTree && o.job != kJobQuickSearch)
    return usage_error(o.file + " is a distance matrix: only --job=nj or --job=search apply");
  run.path = absolute(o.file);
  if (!o.tree.empty()) {
    std::FILE* tree = std::fopen(o.tree.c_str(), "rb");
    if (!tree) {
      std::fprintf(stderr, "fenlak: %s: cannot open it: %s\n", o.tree.c_str(),
                   std::strerror(errno));
      return 1;
    }
    std::fclose(tree);
    run.tree_path = absolute(o.tree);
  }

  if (!plat::init_script("")) return 1;
  plat::catch_interrupts();
  if (o.seed) seed = static_cast<int16_t>(-o.seed);
  plat::set_thread_count(o.threads);
  SupportSeed = o.seed;
  KeepReports = o.keep_reports;
  ForcedVarType = static_cast<int16_t>(o.variances);
  OnlyNJ = run.matrix && o.job == kJobNJTree;
  kit::set_answers(&kAnswers);
  watch = Watch{};
  watch.start = watch.printed = Clock::now();
  watch.terminal = plat::stderr_is_terminal();
  if (!o.quiet) set_progress_sink(on_progress);
  // Printed before the sink is installed, so the header comes ahead of the rows the flow sends.
  print_summary_line(summary_header());
  set_summary_sink(print_summary_line);
  // The return value is 0 whatever happened, so the outcome is pieced together below from the
  // callbacks' flag and the flow's failure count.
  fenlak();
  set_summary_sink(nullptr);
  set_progress_sink(nullptr);
  end_progress();
  kit::set_answers(nullptr);
  // Interruption outranks failure; 130 is the shell's convention of 128 plus SIGINT's number, 2.
  if (plat::interrupt_signal()) return 130;
  return run.failed || failed_steps() ? 1 : 0;
}

}  // namespace fen
