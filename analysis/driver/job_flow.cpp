#include "analysis/driver/job_flow.h"

#include <cctype>
#include <ctime>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/called_routines.h"
#include "analysis/driver/option_dialogs.h"
#include "analysis/driver/option_values.h"
#include "analysis/driver/progress.h"
#include "analysis/driver/screen_text.h"
#include "analysis/input/correction_names.h"
#include "analysis/input/distance_estimation.h"
#include "analysis/input/distance_matrix_file.h"
#include "analysis/input/site_reader.h"
#include "analysis/search/adopted_trees.h"
#include "analysis/search/bootstrap_support.h"
#include "analysis/search/given_tree_job.h"
#include "analysis/trees/fast_neighbor_joining.h"
#include "analysis/trees/tree_report.h"
#include "platform/path_names.h"
#include "platform/platform.h"
#include "uikit/file_list.h"
#include "uikit/input.h"
#include "uikit/screen_frame.h"

namespace fen {

const char kTreeMasks[] = "*.nwk;*.newick;*.tree;*.tre;*.trees;*.nw;*.treefile";

bool KeepReports = false;
int16_t ForcedVarType = 0;
bool OnlyNJ = false;

namespace {

// Every alignment invert reads, and every matrix the matrix reader reads,
// by their usual extensions (the picker ignores case).
constexpr char kSequenceMasks[] =
    "*.SET;*.fasta;*.fas;*.fa;*.fna;*.faa;*.phy;*.phylip;*.nex;*.nexus;*.nxs;*.aln;*.meg";
constexpr char kMatrixMasks[] = "*.DIS;*.dist;*.dst;*.mat;*.phy";
constexpr char kDeleteReports[] = " Deleting all TRE-files for this set.  OK?";

int failures = 0;

constexpr char kMotif[] = "\xC2\xC4\xC4\xC1\xC4\xC4\xC4";
constexpr char kBanner[] =
    "  \aFENLAK   phylogenetic trees by \aMinimum \aEvolution: NJ, least squares, search";

// The calendar text without its line feed, so the blanks after it stay on the row.
std::string calendar(int32_t t) {
  std::time_t tt = t;
  const char* c = std::ctime(&tt);
  std::string text = c ? c : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

void clear_to_black() {
  kit::textcolor(kLightGray);
  kit::textbackground(kBlack);
  kit::clrscr();
}

// The path as shown: upper case, its end after a mark when the window is too narrow.
std::string shown_path(const std::string& path, std::size_t width) {
  std::string up = path;
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (up.size() > width) up = "..." + up.substr(up.size() - (width - 3));
  return up;
}

// The variances a job works with: the command line's choice when it made
// one, else the job's own rule. Jobs 1 and 3: the full covariance file up to
// 30 OTUs, beyond that rough variances or on-demand covariances; job 4:
// declining rough variances still gives the full file; job 5: rough or on
// demand.
int16_t variances_of_job(int job) {
  // Job 4 tests candidates with D's standard error, which on-demand
  // covariances do not give: every candidate would count as rejected.
  if (ForcedVarType == kVarOnDemand && job == kJobAlternatives) return kVarFullFile;
  if (ForcedVarType) return ForcedVarType;
  const bool asked = asks_rough(job, number_of_OTU);
  if (job == kJobAlternatives) return asked && kit::Ask(CovRough) ? kVarRough : kVarFullFile;
  if (job == kJobErrorsOfME) return asked && kit::Ask(CovRough) ? kVarRough : kVarOnDemand;
  if (!asked) return kVarFullFile;
  return kit::Ask(CovRough) ? kVarRough : kVarOnDemand;
}

// 0 when the scratch file could not be written (the warning has been shown):
// the job ends there rather than work on standard errors it cannot have.
int variances_for_job(int job) {
  VarType = variances_of_job(job);
  return save_covariance();
}

// A tree on distances set to 1.0 looks resolved where the data say
// nothing: the bottom line alone is easily missed.
void warn_saturated(int pairs) {
  if (pairs <= 0) return;
  const CorrectionName* c = correction_name(DistanceType);
  const std::string correction = c ? c->text : " the chosen correction";
  std::string text = " " + std::to_string(pairs) + (pairs == 1 ? " pair" : " pairs") +
                     " saturated or without comparable sites under\n" + correction +
                     ": distance set to 1.0.\n";
  if (DistanceType == kDistProportion)
    text +=
        " Such pairs share no site: drop one sequence of each pair,\n"
        " or align them again.";
  else
    text +=
        " Their branches mean little: the proportion of differences\n"
        " (p-distance) is defined wherever two sequences share sites.";
  kit::WarningScreen(5, 9, 74, 14, text);
}

// 0 the user stopped the distances: the job ends.
int distances_and_offer() {
  const int flagged = compute_distances();
  if (flagged == kDistancesInterrupted) return 0;
  warn_saturated(flagged);
  ask_save_distance();
  return 1;
}

// The tree is read and matched before any option is asked: a file that
// does not fit the data set costs the user nothing.
int given_tree_job() {
  std::string path = kTreeMasks;
  kit::dirtab1(path);
  if (path.empty()) return 1;
  ChMatrix given;
  std::vector<std::string> why;
  if (!read_given_tree(path, given, why)) {
    warn_lines(why);
    return 0;
  }
  ask_distance();
  ask_significance();
  display_options();
  if (!distances_and_offer()) return 1;
  VarType = variances_of_job(kJobAlternatives);
  if (!save_covariance()) return 0;
  return test_given_tree(given);
}

void build_NJ() {
  progress(Step::NJ, 0, 0);
  grab_NJ();
  FirstTree = 1;
  NJTree = 1;
  fast_NJ_tree();
  free_NJ();
}

// After select_file1 said no: a file that was chosen but could not be
// converted is a failure, a cancelled choice is not. 0 either way.
int chosen_but_unusable() {
  if (!Imechko.empty()) ++failures;
  return 0;
}

// Earlier reports are deleted after the question, or kept and numbered
// after (the command line's choice). 0 when the user keeps them by saying
// no, which ends the program.
int clear_or_keep_reports(bool ask_always) {
  if (KeepReports) {
    number_of_saved_trees = first_serial_after_reports();
    return 1;
  }
  if (!ask_always && !has_reports()) return 1;
  if (!kit::Ask(kDeleteReports)) return 0;
  kill_trees();
  return 1;
}

// 1 go on to the closing message, 0 the program ends at once.
int distance_matrix_path() {
  VarType = kVarNone;
  OnlyMatrix = 1;
  names.clear();
  if (!select_file1(kMatrixMasks)) return chosen_but_unusable();
  if (!read_distance()) {
    ++failures;
    clear_to_black();
    return 0;
  }
  // Reports of a sequence run of the same name (with their standard errors)
  // are never replaced without asking.
  if (!clear_or_keep_reports(false)) return 1;
  display_options();
  forget_adopted_trees();
  Dt_2_Done = 0;
  Dt_4_Done = 0;
  Search_Strategy = kSearchNeighbours;
  build_NJ();
  write_NJ();
  if (!refill_distance()) {
    ++failures;
    clear_to_black();
    return 0;
  }
  make_topo();
  if (!save_detailed_tree()) ++failures;
  FirstTree = 0;
  NJTree = 0;
  if (OnlyNJ) return 1;
  for (;;) {
    ripulitura();
    // 1 a better tree is in branch; 2 interrupted, 3 the search could not go on.
    int r = look_for_dt_2();
    if (r == 3) ++failures;
    if (r >= 2) break;
    if (r == 1) continue;
    r = look_for_dt_4();
    if (r == 3) ++failures;
    if (r >= 2) break;
    if (r == 1) continue;
    write_ME();
    break;
  }
  return 1;
}

int sequence_path() {
  OnlyMatrix = 0;
  if (!select_file1(kSequenceMasks)) return chosen_but_unusable();
  if (!clear_or_keep_reports(true)) return 1;
  if (!read_polysites()) {
    ++failures;
    clear_to_black();
    return 0;
  }
  allocate();
  for (;;) {
    JobType = static_cast<int16_t>(kit::Menu(&Job));
    if (JobType < kJobNJTree || JobType > kLastJob) break;
    if (!run_job(JobType)) ++failures;
  }
  T2 = static_cast<int32_t>(plat::now());
  write_at(9, 22, kLightCyan, kCyan, "Finished: %s  ", calendar(T2).c_str());
  write_at(9, 23, kLightCyan, kCyan, "Total computation time: %ld seconds  ",
           static_cast<long>(T2 - T1));
  deallocate();
  return 1;
}

// invert's first message line as a warning text: without its "invert: ",
// the data file's path cut to its name, the end given up to fit the box.
std::string invert_reason(const std::string& err, const std::string& path) {
  constexpr std::size_t kBoxText = 69;
  std::string line;
  for (std::size_t at = 0; at < err.size() && line.empty();) {
    std::size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    line = err.substr(at, end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    at = end + 1;
  }
  const std::string prefix = "invert: ";
  if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
  if (line.empty()) return "";
  std::size_t colon =
      line.compare(0, path.size() + 1, path + ":") == 0 ? path.size() : line.find(':');
  if (colon != std::string::npos) {
    std::size_t slash = line.find_last_of('/', colon);
    if (slash != std::string::npos) line.erase(0, slash + 1);
  }
  std::string text = " " + line + " ";
  if (text.size() > kBoxText) text = text.substr(0, kBoxText - 4) + "... ";
  return text;
}

// The texts of invert's "PATH: note: TEXT" lines.
std::vector<std::string> invert_notes(const std::string& err) {
  const std::string mark = ": note: ";
  std::vector<std::string> notes;
  for (std::size_t at = 0; at < err.size();) {
    std::size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(at, end - at);
    const std::size_t m = line.find(mark);
    if (line.compare(0, 8, "invert: ") == 0 && m != std::string::npos)
      notes.push_back(line.substr(m + mark.size()));
    at = end + 1;
  }
  return notes;
}

// Two runs in one folder would share the scratch file, and two on one data
// set would number and delete each other's reports. Both folders (the
// current one and the data set's) stay locked until the program ends; a
// second run is told and ends before it touches a file.
void claim_folders() {
  static plat::Lock here, data_folder;
  const std::string cwd = plat::current_dir();
  const std::size_t slash = Imechko.rfind('/');
  const std::string folder = slash == std::string::npos ? cwd
                             : slash == 0               ? "/"
                                                        : Imechko.substr(0, slash);
  constexpr std::size_t kBoxText = 69;
  std::string busy;
  if (plat::take_lock(here, cwd) == plat::LockState::Busy) {
    const std::string before = " Another fenlak run works in the folder ", after = "! ";
    busy = before + shown_path(cwd, kBoxText - before.size() - after.size()) + after;
  } else if (!plat::same_file(folder, cwd) &&
             plat::take_lock(data_folder, folder) == plat::LockState::Busy) {
    const std::string before = " Another fenlak run works beside ", after = "! ";
    busy = before + shown_path(Imechko, kBoxText - before.size() - after.size()) + after;
  }
  if (busy.empty()) return;
  kit::OK(busy);
  clear_to_black();
  plat::exit_program(1);
}

}  // namespace

int select_file1(const char* wildcard) {
  Imechko = wildcard;
  kit::dirtab1(Imechko);
  if (Imechko.empty()) {
    clear_to_black();
    return 0;
  }
  claim_folders();
  // The catalogue leaves its class numbers in Imechko's extension; the
  // options window and the matrix reader put this one back.
  data_extension = plat::extension_of(Imechko);
  if (OnlyMatrix != 1) {
    // The old site file goes first: whatever is there afterwards is invert's.
    std::string pos = Imechko;
    kit::filnam(pos, "POS");
    bool fresh = !plat::file_exists(pos) || plat::remove_file(pos);
    // invert's own words say what is wrong with the file; on the terminal
    // behind this screen nobody would read them.
    std::string invert_err;
    if (!fresh || plat::run_command("invert", {Imechko}, &invert_err) != 0 ||
        !plat::file_exists(pos)) {
      warn_about_file(" invert could not convert ", Imechko, "! ");
      std::string reason = invert_reason(invert_err, Imechko);
      if (!reason.empty()) kit::OK(reason);
      clear_to_black();
      return 0;
    }
    // What invert changed in the data (ambiguity codes it wrote as N) is
    // the user's to know before anything is analysed.
    for (const std::string& note : invert_notes(invert_err))
      warn_about_file(" ", Imechko, (": " + note + " ").c_str());
  }
  return 1;
}

void display_options() {
  kit::txt_scre(5, 2, 77, 6, " ", 127, 1, 63);
  if (!OnlyMatrix) kit::filnam(Imechko, data_extension.empty() ? "SET" : data_extension);
  // Shown in upper case; Imechko itself keeps the case the companion files have.
  write_at(8, 3, kWhite, kLightGray, " Data file: %s ", shown_path(Imechko, 56).c_str());
  if (OnlyMatrix)
    write_at(8, 4, kWhite, kLightGray, " %d  OTUs of unknown origin. ", number_of_OTU);
  else
    write_at(8, 4, kWhite, kLightGray, " %d sequences. %d sites are polymorphic (out of %d). ",
             number_of_OTU, static_cast<int>(number_of_polysites), static_cast<int>(seq_length));
  if (!OnlyMatrix && DistanceType >= kDistProportion && DistanceType <= kLastCorrection)
    write_at(8, 5, kWhite, kLightGray, " Correction type: %s \n", correction_text().c_str());
}

int make_NJ() {
  if (!distances_and_offer()) return 0;
  build_NJ();
  write_NJ();
  make_topo();
  if (compute_distances() == kDistancesInterrupted) return 0;
  save_detailed_tree();
  FirstTree = 0;
  NJTree = 0;
  return 1;
}

int run_job(int job) {
  SaveMatrix = 1;
  clear_status_windows();
  switch (job) {
    case kJobNJTree:
      ask_distance();
      display_options();
      if (!variances_for_job(kJobNJTree)) return 0;
      make_NJ();
      return 1;
    case kJobQuickSearch:
      VarType = kVarNone;
      ask_distance();
      display_options();
      if (!distances_and_offer()) return 1;
      return search_for_ME();
    case kJobSearch:
      ask_distance();
      display_options();
      if (!distances_and_offer()) return 1;
      if (!variances_for_job(kJobSearch)) return 0;
      return search_for_ME();
    case kJobAlternatives:
      ask_saving();
      ask_distance();
      ask_significance();
      display_options();
      if (!distances_and_offer()) return 1;
      if (!variances_for_job(kJobAlternatives)) return 0;
      return search_for_ME();
    case kJobErrorsOfME:
      ask_distance();
      display_options();
      if (!distances_and_offer()) return 1;
      if (!variances_for_job(kJobErrorsOfME)) return 0;
      return last_ME();
    case kJobSupportOfME:
      ask_distance();
      display_options();
      distances_and_offer();
      if (asks_rough(kJobSupportOfME, number_of_OTU) && kit::Ask(CovRough)) {
        VarType = kVarRough;
        if (!save_covariance()) return 0;
      } else {
        VarType = kVarOnDemand;
      }
      support_replications = support_replications_of(kit::Menu(&SupportReps));
      support_tree = kit::Menu(&SupportTree) == 2 ? ReplicationTree::Search : ReplicationTree::NJ;
      return support_for_last_ME();
    case kJobGivenTree:
      return given_tree_job();
    default:
      return 0;
  }
}

int failed_steps() {
  return failures;
}

void reset_job_flow() {
  KeepReports = {};
  ForcedVarType = {};
  OnlyNJ = {};
  failures = {};
}

int fenlak() {
  failures = 0;
  SaveMatrix = 1;
  int old_cursor = kit::cursor(0x2020);
  NJTree = Done2 = Done3 = 0;
  number_of_saved_trees = 0;
  kit::initial(kMotif, kBanner, "");
  T1 = static_cast<int32_t>(plat::now());
  kit::txt_scre(6, 20, 55, 24, " ", 59, 1, 63);
  write_at(9, 21, kLightCyan, kCyan, "Started: %s", calendar(T1).c_str());
  int closing = kit::Menu(&DataTypes) == 1 ? distance_matrix_path() : sequence_path();
  if (closing) {
    kit::OK(" We are done!  Press any key! ");
    kit::cursor(old_cursor);
    clear_to_black();
  } else {
    kit::cursor(old_cursor);
  }
  return 0;
}

}  // namespace fen
