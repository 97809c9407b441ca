// The program: picking a report, the table of the data set's reports and
// the phylogram of one of them.
#pragma once

#include <string>

#include "praxol/phylogram.h"
#include "praxol/report_set.h"
#include "praxol/rooted_tree.h"

namespace praxol {

// Screen rows (kit coordinates, 1-based).
constexpr int kTableFirstRow = 3, kTableLastRow = 23;
constexpr int kPageFirstRow = 2, kPageLastRow = 22;

// Larger reports are listed but not drawn.
constexpr int kMaxDrawnOtus = 1000;

// Next confidence threshold of the cycle 50, 80, 90, 95, 99.
double next_threshold(double t);

// Table: returns when the user leaves it with Esc.
void run_table(ReportSet& set);
// The phylogram of one readable report, until Esc.
void run_tree(const ReportRow& row);

// Start: frame, picker on "*.TRE" (Esc ends with status 1), the table;
// Esc in the table ends with status 0.
[[noreturn]] void run_praxol();

}  // namespace praxol
