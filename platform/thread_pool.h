// The one set of worker threads of a program. Every parallel step runs on
// it, so no two steps together start more threads than the pool has; idle
// workers sleep on a condition variable. Workers never take the process's
// asynchronous signals (the painter's timer, Ctrl+C, SIGTERM): those stay
// with the thread that runs the program.
#pragma once

#include <functional>

namespace plat {

// Threads that work runs on, the calling thread counted: `threads` (a
// command line's --threads), or one per core for 0. Takes effect at once;
// call it while no parallel step runs.
void set_thread_count(int threads);
int thread_count();

// job(begin, end, slot) over [0, count) in chunks of at most `grain`,
// chunks taken in increasing order by the caller and the idle workers.
// `slot` (0 for the caller, below thread_count()) is unique among the
// threads running chunks of this call at the same time, for per-thread
// scratch. Returns when every chunk has run. Called from a worker or from a
// chunk of another call, or with one thread, the whole range runs on the
// caller as one chunk after another.
void parallel_for(int count, int grain,
                  const std::function<void(int begin, int end, int slot)>& job);

// Numbered jobs handed to the pool one by one and waited for in any order
// (the bootstrap's replications built ahead). A job not begun when it is
// waited for runs on the waiting thread.
class JobSet {
 public:
  JobSet(int jobs, std::function<void(int)> job);
  // Drops the jobs not begun and waits for the ones running.
  ~JobSet();
  JobSet(const JobSet&) = delete;
  JobSet& operator=(const JobSet&) = delete;

  void submit(int id);
  void wait_for(int id);

  struct State;

 private:
  State* state_;
};

}  // namespace plat
