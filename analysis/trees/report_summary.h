// The summary table of a data set (NAME.tsv beside the data file): one
// tab-separated line per report written, under a header line.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace fen {

// The header line, without its line end.
std::string summary_header();

// The line of the report just written (the results and options in the
// analysis state), without its line end: report file, serial, kind, job,
// correction, gap rule, n, L, polymorphic sites, S, D, sD, confidence of
// D, significant, topological distance, saturated pairs, date and time.
std::string summary_line(const std::string& report_path, int32_t serial, std::time_t when);

// Words put after the kind of the lines that follow ("temporary ME; " and
// the note), for a report the kind alone does not describe; empty: none.
void set_summary_note(const std::string& note);

// NAME.tsv for the data file in Imechko.
std::string summary_name();

// Where each line goes besides the table (the command-line form prints
// them on standard output); null: nowhere.
using SummarySink = void (*)(const std::string& line);
void set_summary_sink(SummarySink sink);

// Appends the report's line (with the header first when the table is
// new) in one write, and hands it to the sink. 1 done, 0 the table could
// not be written.
int append_summary(const std::string& report_path, int32_t serial, std::time_t when);

}  // namespace fen
