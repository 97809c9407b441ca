/*
 * Turns the command line into a BatchOptions record for a run without a screen. wants_batch()
 * tells whether that form was asked for; parse_batch_options() then walks the arguments with
 * getopt_long and hands each option to take(), which checks its value against the tables of names
 * and menu items. Options may come in any order, so the rules that tie several of them together
 * are applied only after the whole line has been read. A refusal is reported through the error
 * string and the return value; nothing is printed here.
 */
#include "analysis/driver/batch_options.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "analysis/driver/option_values.h"
#include "analysis/input/correction_names.h"

namespace fen {

namespace {

// One accepted spelling and the code it stands for. Names are compared exactly, so upper and lower
// case differ.
struct Named {
  const char* name;
  int value;
};

// Also the source of the list in error messages, so a new row is accepted and advertised there at
// once; the usage text has to be edited separately.
constexpr Named kJobs[] = {{"nj", kJobNJTree},          {"search", kJobQuickSearch},
                           {"search-se", kJobSearch},   {"alternatives", kJobAlternatives},
                           {"last-me", kJobErrorsOfME}, {"support", kJobSupportOfME},
                           {"user-tree", kJobGivenTree}};
// Read in both directions: by_name() turns a name into an item, and correction_option_name() turns
// an item back into the name for messages.
constexpr Named kCorrections[] = {{"p", kDistProportion},
                                  {"poisson", kDistPoisson},
                                  {"jc", kDistJukesCantor},
                                  {"k2p", kDistKimura},
                                  {"gamma", kDistGammaPoisson},
                                  {"jc-gamma", kDistJukesCantorGamma},
                                  {"k2p-gamma", kDistKimuraGamma},
                                  {"tn93", kDistTamuraNei},
                                  {"tn93-gamma", kDistTamuraNeiGamma}};
constexpr Named kTypes[] = {{"dna", 2}, {"protein", 1}, {"auto", 0}};
constexpr Named kGaps[] = {{"complete", 1}, {"pairwise", 2}};
constexpr Named kVariances[] = {
    {"auto", 0}, {"rough", kVarRough}, {"full", kVarFullFile}, {"on-demand", kVarOnDemand}};
constexpr Named kSave[] = {{"all", 1}, {"candidates", 2}};
constexpr Named kStrategies[] = {{"neighbourhoods", kSearchNeighbours},
                                 {"both", kSearchNeighboursThenBootstrap},
                                 {"bootstrap", kSearchBootstrapOnly}};
constexpr Named kStarts[] = {{"saved-me", 1}, {"saved-nj", 2}, {"new", 3}};

// The levels and values the menus offer, as their items number them.
constexpr double kLevels[] = {0.80, 0.90, 0.95, 0.99};
constexpr double kScales[] = {0.1, 0.2,  0.3, 0.4, 0.5, 0.6, 0.7, 0.75, 0.8, 0.85,
                              0.9, 0.95, 1.0, 2.0, 4.0, 6.0, 8.0, 10.0, 15.0};
// The value 0 is item 1, so an explicit request for no replications stays distinct from a field
// left at 0, which means the default.
constexpr long kReplications[] = {0, 500, 1000, 5000, 10000, 50000, 100000, 500000, 1000000};
// Numbered separately from kReplications: item 1 is 100 here but 0 there, which is why the two
// results go to different fields.
constexpr long kSupportReplications[] = {100, 500, 1000, 5000, 10000};
constexpr Named kPerReplication[] = {{"nj", 1}, {"search", 2}};

// Written by hand, not built from the tables, so names, values and ranges changed there or in
// take() must be changed here too.
const char kUsage[] =
    "Usage: fenlak                      the analysis on the screen (menus)\n"
    "       fenlak [OPTIONS] FILE       one analysis of FILE without a screen\n"
    "\n"
    "FILE is an alignment (FASTA, PHYLIP, NEXUS, Clustal, MEGA; converted by invert\n"
    "into a site file beside it) or a distance matrix (.DIS, or a PHYLIP matrix).\n"
    "Every file is written beside FILE, as the screen's run writes it.\n"
    "\n"
    "  -j, --job=JOB            nj (default), search, search-se, alternatives, last-me,\n"
    "                           support (bootstrap support of the last saved ME tree),\n"
    "                           user-tree (the tree of --tree against the ME tree);\n"
    "                           a matrix takes nj (the NJ report) or search\n"
    "  -c, --correction=C       p, poisson, jc, k2p, gamma, and for nucleotides\n"
    "                           jc-gamma, k2p-gamma, tn93, tn93-gamma (default: jc\n"
    "                           for nucleotides, poisson for proteins)\n"
    "      --tree=FILE          job user-tree: the Newick file of the tree to test\n"
    "      --gamma=A            the gamma parameter (positive; needed by the gamma forms)\n"
    "  -t, --type=T             dna, protein or auto (default: by the letters)\n"
    "      --gaps=G             complete (default) or pairwise deletion\n"
    "      --variances=V        auto (default: the job's own rule), full, rough, on-demand\n"
    "                           (jobs alternatives and user-tree take full for it)\n"
    "      --significance=P     0.80, 0.90, 0.95 (default) or 0.99 (job alternatives)\n"
    "      --save=S             candidates (default) or all (job alternatives)\n"
    "      --strategy=S         both (default), neighbourhoods or bootstrap\n"
    "      --replications=N     bootstrap trees per round: 0, 500, 1000 (default),\n"
    "                           5000, 10000, 50000, 100000, 500000, 1000000; for\n"
    "                           job support 100, 500, 1000 (default), 5000, 10000\n"
    "      --per-replication=T  job support: the tree of each replication, nj (default)\n"
    "                           or search (the NJ tree improved by the dt 2 and 4 search)\n"
    "      --scale=F            bootstrap scaling: 0.1 (default) ... 15 as the menu offers\n"
    "      --seed=N             seed of the bootstrap generator, 1..32767\n"
    "      --start=S            saved-me, saved-nj or new (default: the first that exists)\n"
    "      --save-matrix        also write the distance matrix (NAME.DIS)\n"
    "      --keep-reports       keep earlier reports, number the new ones after them\n"
    "      --threads=N          threads for the parallel parts (default: every core)\n"
    "  -q, --quiet              no progress on standard error\n"
    "      --help               this text\n"
    "      --version            the version\n"
    "\n"
    "Standard output: a header line and one tab-separated line per report written.\n"
    "Standard error: progress and warnings.\n"
    "Exit status: 0 done, 1 input refused or a file not written, 2 usage error,\n"
    "130 interrupted (SIGINT or SIGTERM; no report is left half-written).\n";

// Matched as prefixes. An entry ending in = accepts whatever value follows, and --screen-attrs
// needs its own entry because --screen= does not match it.
constexpr std::string_view kScreenOptions[] = {"--keys=",    "--screen=", "--screen-attrs",
                                               "--no-mouse", "--drive=",  "--child-keys="};

// Leaves out untouched when no name matches, so the field keeps its earlier value. The table size
// is deduced, so rows can be added freely.
template <std::size_t N>
bool by_name(const Named (&table)[N], const char* text, int& out) {
  for (const auto& e : table)
    if (std::strcmp(e.name, text) == 0) {
      out = e.value;
      return true;
    }
  return false;
}

// Joins the names for an error message, with a separator before every name but the first: kGaps
// gives "complete, pairwise".
template <std::size_t N>
std::string names_of(const Named (&table)[N]) {
  std::string s;
  for (const auto& e : table) s += (s.empty() ? "" : ", ") + std::string(e.name);
  return s;
}

// Accepts the text only if the number uses all of it. An empty text leaves end at text, 0.5x stops
// at the x, an out-of-range value sets errno, and inf and nan fall to the isfinite test. v is
// overwritten even on failure.
bool parse_double(const char* text, double& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtod(text, &end);
  return end != text && *end == '\0' && errno == 0 && std::isfinite(v);
}

// Base 10 is fixed, so 010 is ten, while 0x10 and 1e3 stop at the letter and are refused. errno is
// cleared first because strtol sets it on overflow but does not reset it on success.
bool parse_long(const char* text, long& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && errno == 0;
}

// The 1-based item whose value is within rounding of v, or 0.
template <typename V, std::size_t N>
int item_of(const V (&values)[N], double v) {
  // Counting from 1 leaves 0 free for no match, so callers can store the result and test it in one
  // expression. For kLevels, 0.95 is found at k = 2 and gives item 3.
  for (std::size_t k = 0; k < N; ++k)
    if (std::fabs(static_cast<double>(values[k]) - v) < 1e-9) return static_cast<int>(k) + 1;
  return 0;
}

// Codes for options without a short letter. They start at 256, above every character code, so they
// cannot collide with the letters or with the ? and : that getopt_long returns.
enum Long {
  kGammaOpt = 256,
  kGapsOpt,
  kVariancesOpt,
  kSignificanceOpt,
  kSaveOpt,
  kStrategyOpt,
  kReplicationsOpt,
  kScaleOpt,
  kSeedOpt,
  kStartOpt,
  kSaveMatrixOpt,
  kKeepReportsOpt,
  kThreadsOpt,
  kPerReplicationOpt,
  kTreeOpt,
  kHelpOpt,
  kVersionOpt,
};

// With a null flag pointer getopt_long returns the last column, which take() switches on.
// Unambiguous abbreviations of long names are accepted too, so a new name can make a shorter form
// ambiguous. The all-zero row ends the table and must stay last.
const option kOptions[] = {
    {"job", required_argument, nullptr, 'j'},
    {"correction", required_argument, nullptr, 'c'},
    {"type", required_argument, nullptr, 't'},
    {"quiet", no_argument, nullptr, 'q'},
    {"gamma", required_argument, nullptr, kGammaOpt},
    {"gaps", required_argument, nullptr, kGapsOpt},
    {"variances", required_argument, nullptr, kVariancesOpt},
    {"significance", required_argument, nullptr, kSignificanceOpt},
    {"save", required_argument, nullptr, kSaveOpt},
    {"strategy", required_argument, nullptr, kStrategyOpt},
    {"replications", required_argument, nullptr, kReplicationsOpt},
    {"scale", required_argument, nullptr, kScaleOpt},
    {"seed", required_argument, nullptr, kSeedOpt},
    {"start", required_argument, nullptr, kStartOpt},
    {"save-matrix", no_argument, nullptr, kSaveMatrixOpt},
    {"keep-reports", no_argument, nullptr, kKeepReportsOpt},
    {"threads", required_argument, nullptr, kThreadsOpt},
    {"per-replication", required_argument, nullptr, kPerReplicationOpt},
    {"tree", required_argument, nullptr, kTreeOpt},
    {"help", no_argument, nullptr, kHelpOpt},
    {"version", no_argument, nullptr, kVersionOpt},
    {nullptr, 0, nullptr, 0},
};

// One option's value into o; false with the message in error.
bool take(int c, const char* arg, BatchOptions& o, std::string& error) {
  // Returns false so that a case can end in "by_name(...) || bad(...)". It appends arg, so it is
  // only for options that take a value; -t is reported under its long name, as in "--type=rna:
  // expected dna, protein, auto".
  auto bad = [&](const char* option, const std::string& allowed) {
    error = std::string("--") + option + "=" + arg + ": expected " + allowed;
    return false;
  };
  double v = 0;
  long n = 0;
  switch (c) {
    case 'j':
      return by_name(kJobs, arg, o.job) || bad("job", names_of(kJobs));
    case 'c':
      return by_name(kCorrections, arg, o.correction) || bad("correction", names_of(kCorrections));
    case 't':
      return by_name(kTypes, arg, o.data_type) || bad("type", names_of(kTypes));
    case kGapsOpt:
      return by_name(kGaps, arg, o.gaps) || bad("gaps", names_of(kGaps));
    case kVariancesOpt:
      return by_name(kVariances, arg, o.variances) || bad("variances", names_of(kVariances));
    case kSaveOpt:
      return by_name(kSave, arg, o.save) || bad("save", names_of(kSave));
    case kStrategyOpt:
      return by_name(kStrategies, arg, o.strategy) || bad("strategy", names_of(kStrategies));
    case kStartOpt:
      return by_name(kStarts, arg, o.start) || bad("start", names_of(kStarts));
    case kGammaOpt:
      // !(v > 0) refuses zero and negatives. Finiteness is tested again after narrowing, since
      // 1e300 fits a double but not the float field.
      if (!parse_double(arg, v) || !(v > 0) || !std::isfinite(static_cast<float>(v)))
        return bad("gamma", "a positive number");
      o.gamma = static_cast<float>(v);
      return true;
    case kSignificanceOpt:
      // The assignment inside the condition is intended: it stores the item number, and item 0
      // means the value is not on the menu.
      if (!parse_double(arg, v) || !(o.significance = item_of(kLevels, v)))
        return bad("significance", "0.80, 0.90, 0.95 or 0.99");
      return true;
    case kScaleOpt:
      if (!parse_double(arg, v) || !(o.scale = item_of(kScales, v)))
        return bad("scale", "0.1 ... 0.95 in the menu's steps, 1, 2, 4, 6, 8, 10 or 15");
      return true;
    case kReplicationsOpt:
      // Which values apply depends on the job, which may come later.
      o.replications_text = arg;
      return true;
    case kPerReplicationOpt:
      return by_name(kPerReplication, arg, o.per_replication) ||
             bad("per-replication", names_of(kPerReplication));
    case kSeedOpt:
      // 32767 is the largest int16_t, the type of the analysis state's seed. 0 is refused because
      // in this field it stands for the program's own seed.
      if (!parse_long(arg, n) || n < 1 || n > 32767) return bad("seed", "1 ... 32767");
      o.seed = static_cast<int>(n);
      return true;
    case kThreadsOpt:
      // 0 is refused because an unset field already uses it for every core.
      if (!parse_long(arg, n) || n < 1 || n > 1024) return bad("threads", "1 ... 1024");
      o.threads = static_cast<int>(n);
      return true;
    case kTreeOpt:
      // An empty name would look the same as no --tree at all to the checks in
      // parse_batch_options().
      if (!*arg) return bad("tree", "a file name");
      o.tree = arg;
      return true;
    case 'q':
      o.quiet = true;
      return true;
    case kSaveMatrixOpt:
      o.save_matrix = true;
      return true;
    case kKeepReportsOpt:
      o.keep_reports = true;
      return true;
    // Every option in kOptions that reaches take() has a case above. A row added there without one
    // would end up here, as a usage error with no message.
    default:
      return false;
  }
}

// --replications against the values the job's menu offers.
bool take_replications(BatchOptions& o, std::string& error) {
  // Runs after all options are read, when o.job is final.
  const char* arg = o.replications_text.c_str();
  long n = 0;
  const bool number = parse_long(arg, n);
  // The same number can be valid for one kind of job only: 100 is item 1 here and refused below,
  // while 0 is refused here and item 1 below.
  if (o.job == kJobSupportOfME) {
    if (number && (o.support_replications = item_of(kSupportReplications, static_cast<double>(n))))
      return true;
    error = std::string("--replications=") + arg +
            ": expected 100, 500, 1000, 5000 or 10000 (job support)";
    return false;
  }
  if (number && (o.replications = item_of(kReplications, static_cast<double>(n)))) return true;
  error = std::string("--replications=") + arg +
          ": expected 0, 500, 1000, 5000, 10000, 50000, 100000, 500000 or 1000000";
  return false;
}

}  // namespace

// The first row with the item wins. An item outside the table, such as 0 for a correction left to
// the data, gives "?" instead of a null pointer, so the result can be appended to a message
// directly.
const char* correction_option_name(int item) {
  for (const auto& e : kCorrections)
    if (e.value == item) return e.name;
  return "?";
}

const char* batch_usage() {
  return kUsage;
}

bool wants_batch(int argc, char** argv) {
  // One argument that is not a screen option decides for the command-line form. With no arguments
  // the loop does not run and the answer is the screen; --no-mouse alone also keeps the screen,
  // but --no-mouse with a file name does not.
  for (int i = 1; i < argc; ++i) {
    // A null entry is read as an empty text, which matches no prefix and so counts as a request
    // for the command-line form.
    const std::string_view a = argv[i] ? argv[i] : "";
    bool screen = false;
    for (auto p : kScreenOptions) screen = screen || a.substr(0, p.size()) == p;
    if (!screen) return true;
  }
  return false;
}

// Only the fields of options actually given are written, so o should arrive freshly constructed
// for its defaults to hold.
BatchParse parse_batch_options(int argc, char** argv, BatchOptions& o, std::string& error) {
  // Stops getopt_long from printing its own messages; the caller gets the text in error instead.
  opterr = 0;
  // optind is a global that keeps its place between calls; setting it to 1 makes a repeated call
  // scan from the first argument again.
  optind = 1;
  bool help = false, version = false;
  for (;;) {
    int index = 0;
    // The leading colon makes a missing value come back as : and not as ?, so the two errors can
    // be worded differently. By default getopt_long moves operands behind the options, so FILE may
    // stand anywhere and optind ends on it.
    const int c = getopt_long(argc, argv, ":j:c:t:q", kOptions, &index);
    if (c == -1) break;
    // Help and version are only noted here, so a bad option anywhere on the line still gives a
    // usage error.
    if (c == kHelpOpt) {
      help = true;
    } else if (c == kVersionOpt) {
      version = true;
    } else if (c == '?') {
      // optopt holds the letter of an unknown short option and is 0 for an unknown long one, which
      // is then quoted from argv, just before optind.
      error = optopt ? std::string("unknown option -") + static_cast<char>(optopt)
                     : std::string("unknown option ") + argv[optind - 1];
      return BatchParse::UsageError;
    } else if (c == ':') {
      error = std::string("option ") + argv[optind - 1] + " needs a value";
      return BatchParse::UsageError;
    } else if (!take(c, optarg, o, error)) {
      return BatchParse::UsageError;
    }
  }
  // Delayed until the job is known, so that --replications=100 --job=support works in that order
  // as well.
  if (!o.replications_text.empty() && !take_replications(o, error)) return BatchParse::UsageError;
  // Answered before the operand checks, so that --help and --version need no data file.
  if (help) return BatchParse::Help;
  if (version) return BatchParse::Version;
  if (optind >= argc) {
    error = "no data file given";
    return BatchParse::UsageError;
  }
  // optind points at the first operand, so the message names the second one.
  if (argc - optind > 1) {
    error = std::string("one data file at a time: ") + argv[optind + 1] + " is one too many";
    return BatchParse::UsageError;
  }
  o.file = argv[optind];
  // The next two checks tie --tree and the user-tree job together in both directions: neither is
  // accepted without the other.
  if (o.job == kJobGivenTree && o.tree.empty()) {
    error = "--job=user-tree needs --tree=FILE";
    return BatchParse::UsageError;
  }
  if (o.job != kJobGivenTree && !o.tree.empty()) {
    error = "--tree applies to --job=user-tree only";
    return BatchParse::UsageError;
  }
  // Both checks below are skipped when the lookup yields no entry.
  const CorrectionName* c = correction_name(o.correction);
  // Exactly 0 is the field's start value and means not given. A --gamma supplied for a correction
  // that does not ask for one passes without a message.
  if (c && c->asks_gamma && o.gamma == 0.0f) {
    error =
        std::string("--correction=") + correction_option_name(o.correction) + " needs --gamma=A";
    return BatchParse::UsageError;
  }
  // Only an explicit --type=protein can be refused at this point; with auto the kind of data
  // depends on the file's content, which has not been read yet.
  if (c && c->nucleotides_only && o.data_type == kProtein) {
    error = std::string("--correction=") + correction_option_name(o.correction) +
            " applies to nucleotides only, not to --type=protein";
    return BatchParse::UsageError;
  }
  return BatchParse::Run;
}

}  // namespace fen
