// Job 4's tests of the candidates of a neighbourhood pass, their standard
// errors summed on the pool while the pass makes the next candidates. The
// rest of each study (catalogue, lines, reports) is done later on the main
// thread, in the candidates' order (candidate_evaluation.cpp), so every file
// and screen is that of one test after the other.
#pragma once

#include <cstdint>

#include "analysis/driver/analysis_state.h"
#include "analysis/variance/covariance_in_memory.h"

namespace fen {

struct WaitingTest {
  float D = 0.0f;
  int16_t dt = 0;
  int32_t done = 0;        // Total_done at the study
  bool saturated = false;  // D weights a pair without a variance: no sum
  ChMatrix tree;           // the candidate's rows
  double form = 0.0;       // c'Vc, once taken
};

// Tests may wait only inside a pass (not in the bootstrap's studies).
void let_tests_wait(bool on);
bool tests_may_wait();

// Tests waiting: at most waiting_capacity() at a time.
int waiting_tests();
int waiting_capacity();

// Queues a test; its form of `c` (unless saturated) starts on the pool.
void wait_test(WaitingTest&& t, const PairCoefficients& c);

// Tests that have waited in this process (for tests: the path was taken).
long tests_that_waited();

// The oldest waiting test, its form summed (on this thread if no worker
// has begun it).
WaitingTest take_oldest_test();

}  // namespace fen
