// Bootstrap support of a report's branches, read from the boot= comments of
// its Newick twin: the report's own format has no place for it, so the
// support job leaves it there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "praxol/report_reader.h"

namespace praxol {

// Support levels counted weak: below the level that, for clean data,
// goes with a split being right about 95 % of the time (Hillis and Bull).
constexpr double kWeakSupport = 70.0;

// Support in percent by report branch index, -1 where the twin gives none.
// Empty when the text is no Newick tree, is another tree than the report's
// (other names, other splits), or carries no boot= at all; a boot= that is
// not a number from 0 to 100 counts as none.
std::vector<double> support_from_twin(const Report& r, std::string_view twin);

// The same from the twin beside the report (its path with "nwk"); empty
// when there is none or it cannot be read.
std::vector<double> read_twin_support(const Report& r, const std::string& report_path);

bool has_support(const std::vector<double>& support);
// The support of branch k, or -1.
double support_of(const std::vector<double>& support, int k);
bool weak_support(const std::vector<double>& support, int k);
// The smallest support of any branch; -1 when there is none.
double least_support(const std::vector<double>& support);

}  // namespace praxol
