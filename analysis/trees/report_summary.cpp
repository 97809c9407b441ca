/*
 * Builds one tab-separated row per report and appends it to a table on disk. summary_line takes
 * the results from the program's globals, so it has to run while they still hold that report's
 * values. append_summary passes the row to the sink, if one is set, and then writes it, preceded
 * by the header when the table does not exist yet. The sink and the note persist between calls
 * until they are set again.
 */
#include "analysis/trees/report_summary.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_values.h"
#include "analysis/input/correction_names.h"
#include "analysis/input/distance_estimation.h"
#include "platform/platform.h"
#include "uikit/input.h"

namespace fen {

namespace {

SummarySink sink = nullptr;
std::string note;

// The buffer fits even the largest double under %f, which takes 309 digits before the point.
std::string number(const char* fmt, double v) {
  char b[512];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}

std::string correction() {
  if (OnlyMatrix == 1) return "matrix";
  const CorrectionName* c = correction_name(DistanceType);
  if (!c) return "";
  // The short name, which a pipeline can match, and the parameter.
  std::string text = c->short_name;
  if (c->asks_gamma) text += ", a = " + number("%g", Gamma);
  return text;
}

// NJTree counts only when FirstTree is 1; any other FirstTree gives "candidate".
std::string kind() {
  std::string k = FirstTree != 1 ? "candidate" : NJTree == 1 ? "NJ" : "temporary ME";
  // Kept in the kind's own cell: every other cell keeps its bytes and the
  // table its columns.
  return note.empty() ? k : k + "; " + note;
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty cell still gets its tab, so later columns stay in place.
std::string joined(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) line += '\t';
    line += cells[i];
  }
  return line;
}

}  // namespace

// Names must stay in the order of the cells in summary_line; a new column has to be added to both.
std::string summary_header() {
  return joined({"report", "serial", "kind", "job", "correction", "gaps", "n", "L",
                 "polymorphic_sites", "S", "D", "sD", "conf_D", "significant",
                 "topological_distance", "saturated_pairs", "date_time"});
}

std::string summary_line(const std::string& report_path, int32_t serial, std::time_t when) {
  const bool sequences = OnlyMatrix != 1;
  const bool candidate = FirstTree != 1;
  char serial_text[16];
  std::snprintf(serial_text, sizeof serial_text, "%04d", static_cast<int>(serial));
  std::string gaps;
  if (sequences) gaps = ExcludeSites == kExcludeFromAll ? "complete deletion" : "pairwise deletion";
  // These stay empty for a first tree. An untested candidate still shows D and the topological
  // distance, but no sD or confidence.
  std::string d, sd, conf, significant, dt;
  if (candidate) {
    d = number("%f", D);
    dt = std::to_string(Dt);
    if (D_untested == 1) {
      significant = "untested";
    } else {
      sd = number("%f", sD);
      // Prob is a fraction and is scaled only for display: 0.95 prints as 95.000000, while the
      // comparison below uses 0.95 itself. A Prob equal to Significance gives "yes".
      conf = number("%f", 100.0 * Prob);
      // As the report marks it: non-significant only below the level.
      significant = Prob < Significance ? "no" : "yes";
    }
  }
  char stamp[32] = "";
  if (const std::tm* tm = std::localtime(&when))
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", tm);
  return joined({base_name(report_path), serial_text, kind(),
                 sequences ? std::to_string(JobType) : "", correction(), gaps,
                 std::to_string(number_of_OTU), sequences ? std::to_string(seq_length) : "",
                 sequences ? std::to_string(number_of_polysites) : "", number("%f", Sum), d, sd,
                 conf, significant, dt, std::to_string(saturated_pairs()), stamp});
}

std::string summary_name() {
  std::string name = Imechko;
  kit::filnam(name, "tsv");
  return name;
}

void set_summary_note(const std::string& text) {
  note = text;
}

void set_summary_sink(SummarySink s) {
  sink = s;
}

int append_summary(const std::string& report_path, int32_t serial, std::time_t when) {
  const std::string name = summary_name();
  const std::string line = summary_line(report_path, serial, when);
  // The sink gets the row without a line break, and gets it even if the write below fails.
  if (sink) sink(line);
  std::string text;
  if (!plat::file_exists(name)) text = summary_header() + "\n";
  text += line + "\n";
  // One write of whole lines, so a table is never left with half a line.
  return plat::append_lines(name, text, nullptr) ? 1 : 0;
}

}  // namespace fen
