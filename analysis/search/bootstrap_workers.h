// Worker threads for the replications of a bootstrap batch: the caller hands
// out numbered slots and waits for each one it needs, in its own order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fen {

// Workers used for a batch: 0 (the default) one per core, 1 the one-core
// path, more a fixed number (tests).
extern int bootstrap_workers;

class WorkerPool {
 public:
  // Starts `threads` workers that run job(slot) for slots 0..slots-1 as they
  // are submitted. Throws std::system_error when no thread can be started.
  WorkerPool(int threads, int slots, std::function<void(int)> job);
  // Drops the slots not begun and waits for the ones running.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(int slot);
  // Blocks until the job of a submitted slot has run.
  void wait_for(int slot);

 private:
  void run();
  void stop();

  std::function<void(int)> job_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  std::deque<int> queue_;
  std::vector<char> done_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace fen
