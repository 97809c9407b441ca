// Reading a tree report: the header, the OTU lines and the branch lines
// with the checks of the display program's reader (the same five faults),
// then the lines after them (distance, S, status) for the table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace praxol {

// How a branch line ends.
enum class ConfKind { Level, Roughly, Unknown, NotTested, Missing };

struct ReportBranch {
  int child = 0;   // first number of the line (1-based node)
  int parent = 0;  // second number
  double length = 0.0;
  double se = 0.0;
  double conf = 0.0;  // percent; meaningful for Level and Roughly
  ConfKind kind = ConfKind::Missing;
};

enum class ReportKind { Unknown, NJ, TemporaryME, Candidate };

struct Report {
  int error = 0;  // 0 read; 1-5 the reader's faults; 6 the file cannot be opened
  int n = 0;
  bool sequences = false;               // "sequences" header, else "OTUs"
  std::vector<std::string> names;       // names[0] is OTU 1
  std::vector<std::string> full_names;  // the whole name lines, outer blanks removed
  std::vector<ReportBranch> branches;   // 2n - 3, in file order
  std::string distance;                 // text after "Distance:", trimmed; empty if none
  bool has_sum = false;
  double sum = 0.0;
  ReportKind kind = ReportKind::Unknown;
  // Candidates only.
  bool has_d = false;
  double d = 0.0;
  bool d_untested = false;  // "± ?": sd(D) could not be estimated
  double sd = 0.0;
  double prob = 0.0;  // percent
  bool non_significant = false;
  double significance = 0.0;  // percent, the level named when non-significant
  bool has_dt = false;
  int dt = 0;
};

// The messages of the faults, without the common first line.
std::string_view report_error_text(int error);
// "Data format of the input file is wrong!"
extern const char kFormatWrong[];

Report parse_report(std::string_view text);
// The whole file; false when it cannot be opened or read.
bool read_file_bytes(const std::string& path, std::string& text);
Report read_report(const std::string& path);

// True when no branch line carries a standard error ("(not tested)").
bool report_untested(const Report& r);

}  // namespace praxol
