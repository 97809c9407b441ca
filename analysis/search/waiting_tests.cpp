#include "analysis/search/waiting_tests.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "platform/thread_pool.h"

namespace fen {

namespace {

struct Slot {
  PairCoefficients c;
  double form = 0.0;
};

struct Queue {
  bool on = false;
  std::vector<Slot> slots;  // one per job id
  std::unique_ptr<plat::JobSet> jobs;
  std::deque<WaitingTest> tests;
  std::deque<int> ids;  // each test's slot, -1 when it needs no sum
  std::vector<int> free_ids;
};
Queue q;
long waited = 0;

void open_jobs() {
  // A program that ends in the middle of a pass (a box on a used-up key
  // script, the out-of-memory prompt) waits for the sums running before the
  // held values they read are freed.
  static const bool stops_at_exit = std::atexit([] { q.jobs.reset(); }) == 0;
  (void)stops_at_exit;
  const int capacity = waiting_capacity();
  q.slots.assign(static_cast<std::size_t>(capacity), Slot{});
  q.free_ids.clear();
  for (int id = capacity - 1; id >= 0; --id) q.free_ids.push_back(id);
  // Each form is one sum over the held values in its own order: the bits
  // do not depend on the thread that adds it.
  q.jobs = std::make_unique<plat::JobSet>(capacity, [](int id) {
    Slot& s = q.slots[static_cast<std::size_t>(id)];
    s.form = held_full_form(s.c);
  });
}

}  // namespace

void let_tests_wait(bool on) {
  q.on = on;
  if (!on && q.tests.empty()) {
    q.jobs.reset();
    q.slots.clear();
    q.free_ids.clear();
  }
}

bool tests_may_wait() {
  return q.on;
}

int waiting_tests() {
  return static_cast<int>(q.tests.size());
}

int waiting_capacity() {
  return 4 * plat::thread_count();
}

void wait_test(WaitingTest&& t, const PairCoefficients& c) {
  if (!q.jobs) open_jobs();
  int id = -1;
  if (!t.saturated) {
    id = q.free_ids.back();
    q.free_ids.pop_back();
    Slot& s = q.slots[static_cast<std::size_t>(id)];
    s.c.pair.assign(c.pair.begin(), c.pair.end());
    s.c.value.assign(c.value.begin(), c.value.end());
    q.jobs->submit(id);
  }
  ++waited;
  q.tests.push_back(std::move(t));
  q.ids.push_back(id);
}

long tests_that_waited() {
  return waited;
}

WaitingTest take_oldest_test() {
  WaitingTest t = std::move(q.tests.front());
  const int id = q.ids.front();
  q.tests.pop_front();
  q.ids.pop_front();
  if (id >= 0) {
    q.jobs->wait_for(id);
    t.form = q.slots[static_cast<std::size_t>(id)].form;
    q.free_ids.push_back(id);
  }
  if (!q.on && q.tests.empty()) let_tests_wait(false);
  return t;
}

}  // namespace fen
