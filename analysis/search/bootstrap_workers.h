// How many threads build the replications of a bootstrap batch ahead.
#pragma once

namespace fen {

// 0 (the default): the program's thread pool; 1 the one-core path; more a
// fixed number of replications a batch keeps building at once (tests).
extern int bootstrap_workers;

}  // namespace fen
