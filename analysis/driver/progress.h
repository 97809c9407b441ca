// Where long work stands, for a run that has no screen to show it on.
#pragma once

#include <cstdint>

namespace fen {

enum class Step : uint8_t {
  Distances,
  Covariances,
  NJ,
  Pass2,
  Pass4,
  Bootstrap,
  Adopted,
  StandardErrors
};

// done of total units of the step (total 0: its size is not known).
using ProgressSink = void (*)(Step step, int64_t done, int64_t total);

void set_progress_sink(ProgressSink sink);  // null: nobody listens (the screen's run)

extern ProgressSink progress_sink;

inline void progress(Step step, int64_t done, int64_t total) {
  if (progress_sink) progress_sink(step, done, total);
}

}  // namespace fen
