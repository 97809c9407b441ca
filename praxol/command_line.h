// praxol without a screen: pictures of reports and pages of data sets
// written from the command line.
#pragma once

namespace praxol {

// True when the arguments ask for --svg or --html.
bool batch_requested(int argc, char** argv);

// Runs the batch form; returns the exit status (0 all written, 1 a report
// or a file failed, 2 a usage error).
int run_batch(int argc, char** argv);

}  // namespace praxol
