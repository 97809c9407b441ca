#include "analysis/search/bootstrap_workers.h"

#include <utility>

#include "platform/platform.h"

namespace fen {

int bootstrap_workers = 0;

WorkerPool::WorkerPool(int threads, int slots, std::function<void(int)> job)
    : job_(std::move(job)), done_(static_cast<std::size_t>(slots), 1) {
  try {
    plat::without_timer_signal([&] {
      for (int t = 0; t < threads; ++t) threads_.emplace_back([this] { run(); });
    });
  } catch (...) {
    stop();
    throw;
  }
}

WorkerPool::~WorkerPool() {
  stop();
}

void WorkerPool::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  work_ready_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

void WorkerPool::submit(int slot) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_[static_cast<std::size_t>(slot)] = 0;
    queue_.push_back(slot);
  }
  work_ready_.notify_one();
}

void WorkerPool::wait_for(int slot) {
  std::unique_lock<std::mutex> lock(mutex_);
  work_done_.wait(lock, [&] { return done_[static_cast<std::size_t>(slot)] != 0; });
}

void WorkerPool::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const int slot = queue_.front();
    queue_.pop_front();
    lock.unlock();
    job_(slot);
    lock.lock();
    done_[static_cast<std::size_t>(slot)] = 1;
    work_done_.notify_all();
  }
}

}  // namespace fen
