/*
 * Turns a command line into pictures, Newick twins or pages. parse fills a Batch with one output
 * form, its options and the arguments; run_batch then sends each argument through the function for
 * that form, which reads the reports, builds the text and writes it. Paths written go to stdout
 * and problems to stderr, so the list of results can be piped. A failing argument does not stop
 * the ones after it; it only turns the exit status to 1.
 */
#include "praxol/command_line.h"

#include <getopt.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "praxol/html_page.h"
#include "praxol/praxol_app.h"
#include "praxol/report_set.h"
#include "praxol/svg_writer.h"
#include "praxol/tree_export.h"
#include "praxol/twin_support.h"

namespace praxol {

namespace {

const char kUsage[] =
    "Usage: praxol --svg [OPTION]... REPORT.tre...\n"
    "   or: praxol --html [OPTION]... FOLDER-or-REPORT...\n"
    "   or: praxol --newick [--force] REPORT.tre...\n"
    "Without these, praxol is the interactive viewer.\n"
    "\n"
    "  --svg          write NAME####.svg, the phylogram of each report, beside it\n"
    "  --html         write NAME.html, the page of each data set, in its folder\n"
    "  --newick       write NAME####.nwk, the Newick twin of each report, beside it\n"
    "                 (for reports written before the twins were; a twin that\n"
    "                 exists is kept unless --force is given)\n"
    "  --width=W      picture width: a number with mm (the default unit), cm, in or pt\n"
    "                 (default 85mm, one journal column)\n"
    "  --level=P      branches below P % confidence are dashed (default 95)\n"
    "  --root=K       root at the middle of branch K (--svg; default: the midpoint)\n"
    "  --force        replace pictures and pages that exist\n";

// Once parse has succeeded, exactly one of svg, html and newick is set and args is not empty.
struct Batch {
  bool svg = false, html = false, newick = false, force = false;
  int root_branch = 0;  // 0: midpoint
  SvgOptions svg_options;
  std::vector<std::string> args;
};

// Returns the exit status of a usage error, so that parse can pass it straight on.
int usage_error(const std::string& what) {
  std::fprintf(stderr, "praxol: %s\n", what.c_str());
  return 2;
}

bool parse_width(const char* text, double& mm) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || !std::isfinite(v) || v <= 0.0) return false;
  static const std::map<std::string, double> kUnit = {
      {"", 1.0}, {"mm", 1.0}, {"cm", 10.0}, {"in", 25.4}, {"pt", 25.4 / 72.0}};
  // All the text left after the number must be a unit, in lower case and without a space: "85 mm"
  // leaves " mm" and is refused.
  const auto it = kUnit.find(end);
  if (it == kUnit.end()) return false;
  mm = v * it->second;
  // From a stamp to a poster.
  return mm >= 20.0 && mm <= 2000.0;
}

// Returns 0, or the status of the first error, which has then been reported; b may be partly
// filled in that case.
int parse(int argc, char** argv, Batch& b) {
  static const option kLong[] = {
      {"svg", no_argument, nullptr, 's'},         {"html", no_argument, nullptr, 'h'},
      {"newick", no_argument, nullptr, 'n'},      {"width", required_argument, nullptr, 'w'},
      {"level", required_argument, nullptr, 'l'}, {"root", required_argument, nullptr, 'r'},
      {"force", no_argument, nullptr, 'f'},       {nullptr, 0, nullptr, 0}};
  // getopt's own messages are turned off, as usage_error writes them in this program's form.
  opterr = 0;
  optind = 1;
  int c;
  while ((c = getopt_long(argc, argv, "", kLong, nullptr)) != -1) {
    switch (c) {
      case 's':
        b.svg = true;
        break;
      case 'h':
        b.html = true;
        break;
      case 'n':
        b.newick = true;
        break;
      case 'f':
        b.force = true;
        break;
      case 'w':
        if (!parse_width(optarg, b.svg_options.width_mm))
          return usage_error(std::string("bad width '") + optarg +
                             "' (from 20mm to 2000mm, as 85mm, 17cm, 3.5in or 240pt)");
        break;
      case 'l': {
        char* end = nullptr;
        const double v = std::strtod(optarg, &end);
        // Asked as "not within the range" so that NaN, which fails both comparisons, is refused
        // too. Text after the number, as in "95%", is an error.
        if (end == optarg || *end || !(v >= 0.0 && v <= 100.0))
          return usage_error(std::string("bad level '") + optarg + "' (a percentage, 0 to 100)");
        b.svg_options.threshold = v;
        break;
      }
      case 'r': {
        char* end = nullptr;
        const long v = std::strtol(optarg, &end, 10);
        // A number too large for long comes back as the largest long and fails the upper bound. 0
        // is refused because root_branch uses it for the midpoint.
        if (end == optarg || *end || v < 1 || v > 100000)
          return usage_error(std::string("bad branch number '") + optarg + "'");
        b.root_branch = static_cast<int>(v);
        break;
      }
      default:
        return usage_error(std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  // By default getopt_long moves the operands behind the options, so options may also follow the
  // report names.
  for (int i = optind; i < argc; ++i) b.args.push_back(argv[i]);
  // The flags add up as 0 or 1 each, so none and two different forms are both refused, while the
  // same form given twice is accepted.
  if (b.svg + b.html + b.newick != 1) return usage_error("give one of --svg, --html, --newick");
  if (!b.svg && b.root_branch) return usage_error("--root goes with --svg only");
  if (b.args.empty()) return usage_error(b.html ? "no folder or report given" : "no report given");
  return 0;
}

void report_problem(const std::string& path, const std::string& what) {
  std::fprintf(stderr, "praxol: %s: %s\n", path.c_str(), what.c_str());
}

// Nothing replaced without --force: a picture may have been edited since.
bool write_output(const std::string& path, const std::string& text, bool force) {
  if (!force && plat::file_exists(path)) {
    report_problem(path, "exists; --force replaces it");
    return false;
  }
  std::string why;
  if (!plat::write_whole_file(path, text, &why)) {
    // The platform names the file first: the reason is what follows.
    const std::string head = "Cannot write " + path + ": ";
    // The head matches only if the platform kept the path as given. When it resolved it to another
    // name, its message names that file and is shown whole.
    report_problem(
        path, "cannot be written: " + (why.rfind(head, 0) == 0 ? why.substr(head.size()) : why));
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

// Error 6 is a failure to read the file; the other codes are reported as faults of its format.
std::string readable_problem(const Report& r) {
  if (r.error == 6) return "cannot be read";
  return std::string(kFormatWrong) + " " + std::string(report_error_text(r.error));
}

bool one_svg(const std::string& path, const Batch& b) {
  const Report r = read_report(path);
  if (r.error) {
    report_problem(path, readable_problem(r));
    return false;
  }
  // Checked before any root is sought or picture laid out.
  if (r.n > kMaxDrawnOtus) {
    report_problem(path, "more than " + std::to_string(kMaxDrawnOtus) + " OTUs, too large to draw");
    return false;
  }
  RootPlace root = midpoint_root(r);
  if (b.root_branch) {
    int k = -1;
    // K is matched with the branch's child number, not its place in the list; branch_root takes
    // the place. For --root=7 the loop looks for the entry whose child is 7.
    for (std::size_t i = 0; i < r.branches.size(); ++i)
      if (r.branches[i].child == b.root_branch) k = static_cast<int>(i);
    if (k < 0) {
      report_problem(path, "has no branch " + std::to_string(b.root_branch));
      return false;
    }
    root = branch_root(r, k);
  }
  const std::size_t slash = path.find_last_of('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  // A copy for each report, since the support belongs to this one alone.
  SvgOptions o = b.svg_options;
  o.support = read_twin_support(r, path);
  const SvgPicture pic = svg_picture(r, root, file, o);
  const std::string out = svg_path(path);
  if (!write_output(out, pic.text, b.force)) return false;
  // The picture is written all the same; the note tells why its width differs from --width.
  if (pic.widened)
    std::fprintf(stderr, "praxol: %s: %.1f mm wide for the names (%.1f mm asked)\n", out.c_str(),
                 pic.width_mm, b.svg_options.width_mm);
  return true;
}

// The twin that the analysis writes beside every report now; one that is
// there already (with the saturated pairs that only the analysis knows) is
// kept unless --force.
bool one_twin(const std::string& path, const Batch& b) {
  const Report r = read_report(path);
  if (r.error) {
    report_problem(path, readable_problem(r));
    return false;
  }
  const std::string out = newick_path(path);
  if (!b.force && plat::file_exists(out)) {
    report_problem(out, "kept: it exists; --force replaces it");
    // A kept twin counts as success, so a second run over the same reports still ends with status
    // 0.
    return true;
  }
  // The support the twin carries stays in the one that replaces it.
  if (!write_newick(out, newick_text(r, read_twin_support(r, path)))) {
    report_problem(out, "cannot be written");
    return false;
  }
  std::printf("%s\n", out.c_str());
  return true;
}

// Malformed reports are warned about but do not make the result false; only the writing of the
// page decides it.
bool one_page(const std::string& chosen, const Batch& b) {
  const ReportSet set = load_report_set(chosen);
  // The page lists a malformed report with its fault, as the table does;
  // the warning says which file.
  for (const ReportRow& row : set.rows)
    if (row.report.error) report_problem(row.path, readable_problem(row.report));
  return write_output(html_path(set), html_page(set, b.svg_options), b.force);
}

// A folder's data sets: one chosen report of each stem (a report without
// a serial is a data set of its own).
std::vector<std::string> data_sets_in(const std::string& dir) {
  std::vector<std::string> chosen, stems;
  for (const plat::DirEntry& e : plat::list_dir(dir, "*.tre")) {
    if (e.is_dir) continue;
    std::string stem;
    int serial = -1;
    // The root folder adds nothing before the slash, so its files are "/a.tre" and not "//a.tre".
    const std::string path = (dir == "/" ? "" : dir) + "/" + e.name;
    if (!report_stem(e.name, stem, serial)) {
      chosen.push_back(path);
      continue;
    }
    std::string key;
    // Stems are compared in lower case: "Apes" and "apes" count as one data set, and the first
    // report listed stands for it.
    for (char c : stem) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool seen = false;
    for (const std::string& s : stems) seen = seen || s == key;
    if (seen) continue;
    stems.push_back(key);
    chosen.push_back(path);
  }
  return chosen;
}

// Judged by the listing: a path that lists nothing is not taken for a folder.
bool is_folder(const std::string& path) {
  return !plat::file_exists(path) && !plat::list_dir(path, "*.*").empty();
}

bool html_for(const std::string& arg, const Batch& b) {
  if (!is_folder(arg)) {
    if (!plat::file_exists(arg)) {
      report_problem(arg, "no such report or folder");
      return false;
    }
    return one_page(arg, b);
  }
  // Slashes at the end go, so that "trees//" becomes "trees" and joined paths have one slash; "/"
  // itself stays.
  std::string dir = arg;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::vector<std::string> sets = data_sets_in(dir);
  if (sets.empty()) {
    report_problem(arg, "holds no reports (*.tre)");
    return false;
  }
  bool ok = true;
  // one_page stands before ok, so an earlier failure does not skip the later data sets.
  for (const std::string& s : sets) ok = one_page(s, b) && ok;
  return ok;
}

}  // namespace

// Compares whole words and stops at "--", because what follows it is an operand even if it looks
// like an option.
bool batch_requested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--svg") == 0 || std::strcmp(argv[i], "--html") == 0 ||
        std::strcmp(argv[i], "--newick") == 0)
      return true;
  }
  return false;
}

int run_batch(int argc, char** argv) {
  Batch b;
  if (const int status = parse(argc, argv, b)) {
    std::fputs(kUsage, stderr);
    return status;
  }
  bool ok = true;
  // As with the data sets, the work stands before ok, so every argument is tried.
  for (const std::string& arg : b.args)
    ok = (b.svg ? one_svg(arg, b) : b.newick ? one_twin(arg, b) : html_for(arg, b)) && ok;
  // The list of paths may still be in the buffer; if it cannot be delivered, the run counts as
  // failed.
  if (std::fflush(stdout) != 0) return 1;
  return ok ? 0 : 1;
}

}  // namespace praxol
