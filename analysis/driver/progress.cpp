/*
 * Holds the program-wide callback that progress() calls, null at start.
 */
#include "analysis/driver/progress.h"

namespace fen {

ProgressSink progress_sink = nullptr;

void set_progress_sink(ProgressSink sink) {
  progress_sink = sink;
}

}  // namespace fen
