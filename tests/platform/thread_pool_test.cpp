/*
 * Runs plat::parallel_for and plat::JobSet at several thread counts and checks index coverage,
 * slots, signal masks, nesting, job order and idle cost. The thread count outlives a test, so each
 * test creates a Restore before it calls set_thread_count. Lambdas report through atomics, or
 * through vector elements of their own, and the results are checked on the calling thread after
 * parallel_for or wait_for returns.
 */
#include "platform/thread_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

int all_cores() {
  // hardware_concurrency() may return 0 when the number is unknown; the tests need at least one
  // thread.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// A destructor also runs when an ASSERT leaves the test early, so a failure cannot pass its thread
// count on to the next test.
struct Restore {
  ~Restore() { plat::set_thread_count(0); }
};

TEST(ThreadPool, EveryIndexOnceOnAnyNumberOfThreads) {
  Restore restore;
  for (int threads : {1, 2, 3, all_cores()}) {
    plat::set_thread_count(threads);
    ASSERT_EQ(plat::thread_count(), threads);
    for (int count : {0, 1, 7, 1000}) {
      for (int grain : {1, 16, 5000}) {
        std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
        std::atomic<int> bad_slot{0};
        plat::parallel_for(count, grain, [&](int b, int e, int slot) {
          // Grain 5000 exceeds every count, so one piece may hold the whole range; count 0 must
          // touch no index.
          if (slot < 0 || slot >= threads || e - b > grain) ++bad_slot;
          for (int k = b; k < e; ++k) ++seen[static_cast<size_t>(k)];
        });
        for (int k = 0; k < count; ++k) ASSERT_EQ(seen[k].load(), 1) << threads << " " << k;
        EXPECT_EQ(bad_slot.load(), 0);
      }
    }
  }
}

TEST(ThreadPool, SlotsNotSharedAtTheSameTime) {
  Restore restore;
  plat::set_thread_count(4);
  std::vector<std::atomic<int>> busy(4);
  std::atomic<int> clashes{0};
  plat::parallel_for(400, 1, [&](int, int, int slot) {
    // fetch_add returns the value before the addition: anything but 0 means another body holds
    // this slot now. The sleep widens the window for such a clash.
    if (busy[static_cast<size_t>(slot)].fetch_add(1) != 0) ++clashes;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    --busy[static_cast<size_t>(slot)];
  });
  EXPECT_EQ(clashes.load(), 0);
}

TEST(ThreadPool, WorkersLeaveTheTimerSignalToTheProgram) {
  Restore restore;
  plat::set_thread_count(3);
  const auto caller = std::this_thread::get_id();
  std::atomic<int> on_workers{0}, unblocked{0};
  plat::parallel_for(64, 1, [&](int, int, int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The caller may run pieces too, and its signal mask belongs to the program, so only the other
    // threads are counted.
    if (std::this_thread::get_id() == caller) return;
    ++on_workers;
    sigset_t now;
    // With a null new set the call changes nothing and only reads the mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    for (int s : {SIGALRM, SIGINT, SIGTERM, SIGHUP, SIGWINCH})
      if (!sigismember(&now, s)) ++unblocked;
  });
  EXPECT_GT(on_workers.load(), 0);
  EXPECT_EQ(unblocked.load(), 0);
  sigset_t mine;
  pthread_sigmask(SIG_BLOCK, nullptr, &mine);
  EXPECT_FALSE(sigismember(&mine, SIGALRM));
}

TEST(ThreadPool, NestedStepsRunOnTheirWorker) {
  Restore restore;
  plat::set_thread_count(3);
  std::atomic<int> total{0};
  plat::parallel_for(8, 1, [&](int, int, int) {
    const auto me = std::this_thread::get_id();
    plat::parallel_for(100, 10, [&](int b, int e, int slot) {
      // 8 outer steps of 100 indices give 800; a piece on another thread or slot adds nothing and
      // leaves the total short.
      if (std::this_thread::get_id() == me && slot == 0) total += e - b;
    });
  });
  EXPECT_EQ(total.load(), 800);
}

TEST(ThreadPool, JobsWaitedForInAnyOrder) {
  Restore restore;
  for (int threads : {1, 2, 5}) {
    plat::set_thread_count(threads);
    std::vector<int> out(20, -1);
    {
      // Each job writes only its own element. The initial -1 is no square, so even job 0, whose
      // result is 0, cannot pass without running.
      plat::JobSet jobs(20, [&](int id) { out[static_cast<size_t>(id)] = id * id; });
      for (int id = 0; id < 20; ++id) jobs.submit(id);
      for (int id = 19; id >= 0; --id) {
        jobs.wait_for(id);
        EXPECT_EQ(out[static_cast<size_t>(id)], id * id) << threads;
      }
    }
    // Dropped before they begin: the set ends without running them.
    std::atomic<int> ran{0};
    {
      plat::JobSet jobs(1000, [&](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++ran;
      });
      for (int id = 0; id < 1000; ++id) jobs.submit(id);
      // Even on 5 threads, 1000 jobs of 1 ms need about 200 ms, so most are still waiting when the
      // set is destroyed.
      jobs.wait_for(0);
    }
    EXPECT_LT(ran.load(), 1000) << threads;
  }
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

TEST(ThreadPool, IdleWorkersSleep) {
  Restore restore;
  plat::set_thread_count(all_cores());
  plat::parallel_for(1000, 1, [](int, int, int) {});
  const double before = cpu_seconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // 0.03 s is a tenth of the sleep; a single spinning worker would use about 0.3 s.
  EXPECT_LT(cpu_seconds() - before, 0.03);
}

}  // namespace
