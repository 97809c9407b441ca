/*
 * Runs callers' work on a shared set of threads fed from one queue. parallel_for queues helpers
 * that, together with the caller, draw chunks from an atomic counter; a JobSet queues numbered
 * jobs, and a waiting thread takes back one not yet begun. The pool's mutex guards the queue, the
 * running counts and the done flags. Tasks hold bare pointers to their owner, so an owner goes
 * away only after its queued tasks are dropped and its running count is zero.
 */
#include "platform/thread_pool.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

namespace {

// Whoever queued a task: it waits for its own tasks only.
struct Owner {
  std::function<void(int id)> run;
  std::vector<char>* done = nullptr;  // per id, for JobSet
  // Tasks taken by workers and not finished yet; changed under the pool's mutex.
  int running = 0;
};

struct Task {
  Owner* owner;
  int id;
};

struct Pool {
  std::mutex mutex;
  std::condition_variable work_ready;
  std::condition_variable work_done;
  std::deque<Task> queue;
  std::vector<std::thread> threads;
  bool stopping = false;
  int wanted = 0;
};

// Never destroyed: a worker may still sleep on it while the program exits.
Pool& pool() {
  static Pool* p = new Pool;
  return *p;
}

// While this is set, parallel_for runs inline and a new JobSet starts no workers.
thread_local bool on_worker = false;

int threads_wanted(const Pool& p) {
  if (p.wanted > 0) return p.wanted;
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void work(Pool& p) {
  on_worker = true;
  std::unique_lock<std::mutex> lock(p.mutex);
  for (;;) {
    p.work_ready.wait(lock, [&] { return p.stopping || !p.queue.empty(); });
    if (p.stopping) return;
    const Task t = p.queue.front();
    p.queue.pop_front();
    // Raised under the same lock as the pop: otherwise an owner could find its task neither queued
    // nor running and leave too early.
    ++t.owner->running;
    lock.unlock();
    t.owner->run(t.id);
    lock.lock();
    --t.owner->running;
    if (t.owner->done) (*t.owner->done)[static_cast<std::size_t>(t.id)] = 1;
    p.work_done.notify_all();
  }
}

// Started on first use, with the asynchronous signals blocked so that they
// reach the program's own thread (the mask is inherited).
void start_workers(Pool& p) {
  // The caller counts as one: 8 threads wanted means 7 workers.
  const int helpers = threads_wanted(p) - 1;
  if (static_cast<int>(p.threads.size()) == helpers) return;
  sigset_t all, old;
  sigfillset(&all);
  // Signals raised by a fault stay unblocked, since a blocked one could not reach its handler.
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) sigdelset(&all, s);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    while (static_cast<int>(p.threads.size()) < helpers) p.threads.emplace_back([&p] { work(p); });
  } catch (const std::system_error&) {
    // Fewer threads than wanted: the callers do the rest themselves.
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void drop_queued(Pool& p, const Owner* owner) {
  p.queue.erase(std::remove_if(p.queue.begin(), p.queue.end(),
                               [&](const Task& t) { return t.owner == owner; }),
                p.queue.end());
}

}  // namespace

void set_thread_count(int threads) {
  Pool& p = pool();
  std::vector<std::thread> old;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.stopping = true;
    // Joined outside the lock, because a waking worker needs the mutex to see stopping and leave.
    old.swap(p.threads);
  }
  p.work_ready.notify_all();
  for (std::thread& t : old) t.join();
  std::lock_guard<std::mutex> lock(p.mutex);
  // Cleared only after the joins, or a worker could miss it and sleep on. New workers start at the
  // next use.
  p.stopping = false;
  p.wanted = std::max(0, threads);
}

int thread_count() {
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  return threads_wanted(p);
}

void parallel_for(int count, int grain,
                  const std::function<void(int begin, int end, int slot)>& job) {
  if (count <= 0) return;
  grain = std::max(1, grain);
  Pool& p = pool();
  // Rounded up: 10 items with grain 4 give 9 / 4 + 1 = 3 chunks.
  const int chunks = (count - 1) / grain + 1;
  int helpers = 0;
  if (!on_worker && chunks > 1) {
    std::lock_guard<std::mutex> lock(p.mutex);
    start_workers(p);
    // The caller takes chunks too, so 3 chunks use at most 2 helpers.
    helpers = std::min(static_cast<int>(p.threads.size()), chunks - 1);
  }
  if (helpers == 0) {
    for (int b = 0; b < count; b += grain) job(b, std::min(count, b + grain), 0);
    return;
  }
  std::atomic<int> next{0};
  auto take_chunks = [&](int slot) {
    for (;;) {
      const int b = next.fetch_add(grain);
      if (b >= count) return;
      job(b, std::min(count, b + grain), slot);
    }
  };
  Owner owner;
  owner.run = [&](int id) { take_chunks(id + 1); };
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    for (int h = 0; h < helpers; ++h) p.queue.push_back(Task{&owner, h});
  }
  p.work_ready.notify_all();
  {
    // The caller's own chunks are pool work too: steps nested in them stay
    // on this thread, so a slot is never shared by two levels at once.
    const bool was_on_worker = on_worker;
    on_worker = true;
    take_chunks(0);
    on_worker = was_on_worker;
  }
  std::unique_lock<std::mutex> lock(p.mutex);
  // Helpers still queued would find the counter past the end. Those running still use the locals
  // of this call, so it waits for them.
  drop_queued(p, &owner);
  p.work_done.wait(lock, [&] { return owner.running == 0; });
}

struct JobSet::State {
  Owner owner;
  std::vector<char> done;
};

JobSet::JobSet(int jobs, std::function<void(int)> job) : state_(new State) {
  state_->owner.run = std::move(job);
  // Starts as done, so waiting for an id never submitted returns at once.
  state_->done.assign(static_cast<std::size_t>(std::max(0, jobs)), 1);
  state_->owner.done = &state_->done;
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (!on_worker) start_workers(p);
}

JobSet::~JobSet() {
  Pool& p = pool();
  {
    std::unique_lock<std::mutex> lock(p.mutex);
    drop_queued(p, &state_->owner);
    p.work_done.wait(lock, [&] { return state_->owner.running == 0; });
  }
  delete state_;
}

void JobSet::submit(int id) {
  Pool& p = pool();
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    state_->done[static_cast<std::size_t>(id)] = 0;
    p.queue.push_back(Task{&state_->owner, id});
  }
  p.work_ready.notify_one();
}

void JobSet::wait_for(int id) {
  Pool& p = pool();
  std::unique_lock<std::mutex> lock(p.mutex);
  const auto queued = std::find_if(p.queue.begin(), p.queue.end(), [&](const Task& t) {
    return t.owner == &state_->owner && t.id == id;
  });
  if (queued != p.queue.end()) {
    // Taken out under the lock, so no worker can run the same job too.
    p.queue.erase(queued);
    lock.unlock();
    state_->owner.run(id);
    lock.lock();
    state_->done[static_cast<std::size_t>(id)] = 1;
    return;
  }
  p.work_done.wait(lock, [&] { return state_->done[static_cast<std::size_t>(id)] != 0; });
}

}  // namespace plat
