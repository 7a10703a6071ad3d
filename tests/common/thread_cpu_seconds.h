#pragma once
// The processor time the calling thread has used, in seconds: for the tests of what a piece of
// work costs, which compare two sizes of it rather than a fixed budget.

#include <time.h>

namespace kov::common::testing {

inline double thread_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace kov::common::testing
