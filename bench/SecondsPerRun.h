// How long one run of a piece of work takes, from as many runs as fill a given time.
#pragma once

#include <chrono>

namespace kerfline::bench {

// Runs work until at least atLeastSeconds have passed (once at the least) and returns the
// average: short work is timed over many runs, so that the clock's own cost does not count.
template <class Work>
double SecondsPerRun(double atLeastSeconds, const Work& work) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  int runs = 0;
  double elapsed = 0;
  do {
    work();
    ++runs;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < atLeastSeconds);
  return elapsed / runs;
}

}  // namespace kerfline::bench
