// Screen snapshots of headless runs.
#pragma once

#include <string>

#include "platform/platform.h"

namespace plat {

// "=== snap N LABEL", 25 lines of 80 characters in UTF-8; with attrs a line
// "--- attr" and 25 lines of 160 upper-case hex digits follow.
std::string format_snapshot(int number, const std::string& label, const Cell* cells, bool attrs);

// Appends a snapshot to file, numbered after those already in it (a parent
// and the children it starts share one file). False when it cannot write.
bool append_snapshot(const std::string& file, const std::string& label, const Cell* cells,
                     bool attrs);

}  // namespace plat
