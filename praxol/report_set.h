// A data set's reports: every report in the chosen report's folder whose
// name is the same stem and a four-digit serial, and the table made of them.
#pragma once

#include <string>
#include <vector>

#include "praxol/report_reader.h"

namespace praxol {

struct ReportRow {
  std::string path;
  std::string file;  // the name as listed
  int serial = -1;   // -1: the name carries no serial
  Report report;
  // Bootstrap support by branch index from the Newick twin; empty when none.
  std::vector<double> support;
};

struct ReportSet {
  std::string folder;           // host path, no trailing '/'
  std::string stem;             // "" when the chosen name has no serial
  std::vector<ReportRow> rows;  // in serial order
};

// The stem of a report's base name (the name without ".tre" and its four
// serial digits); false when the name has no serial.
bool report_stem(const std::string& file_name, std::string& stem, int& serial);

// Reads all reports of the chosen report's data set.
ReportSet load_report_set(const std::string& chosen_path);

// Row order of the table: by serial, or by S (rows without S last, then
// by serial).
std::vector<int> table_order(const ReportSet& set, bool by_sum);

// Indices of the rows whose S is the smallest among the readable rows of
// the same distance correction, in row order.
std::vector<int> smallest_sum_rows(const ReportSet& set);

// True when a correction's short name is longer than the usual column: the
// table then takes the wide layout (kind 9, correction 10 columns).
bool wide_corrections(const ReportSet& set);
// True when some report of the set carries bootstrap support.
bool set_has_support(const ReportSet& set);

// The cells of one table row (80 characters) and the heading. A report with
// support says so, with its weakest branch, in the column of D, which only
// candidates use; that column's heading names both when the set has support.
std::string table_heading(bool wide = false, bool support = false);
std::string table_line(const ReportRow& row, bool wide = false);
std::string kind_text(ReportKind k);
std::string correction_text(const Report& r);
// "support min 45%" for a report with support; empty otherwise.
std::string support_text(const ReportRow& row);

}  // namespace praxol
