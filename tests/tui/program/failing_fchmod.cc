/*
 * Replaces fchmod for the whole test program: a FailingFchmod sets shared atomics that tell the
 * replacement how many calls to fail and with which error, and the calls that are not failed go on
 * to the kernel.
 */
#include "tests/tui/program/failing_fchmod.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<bool> armed{false};
std::atomic<int> failures_left{0};
std::atomic<int> failure_errno{0};
std::atomic<int> calls_seen{0};

}  // namespace

extern "C" int fchmod(int fd, mode_t mode) noexcept {
  if (armed.load()) {
    calls_seen.fetch_add(1);
    if (failures_left.load() > 0) {
      failures_left.fetch_sub(1);
      errno = failure_errno.load();
      return -1;
    }
  }
  // Goes to the kernel directly, since calling fchmod here would call this function again.
  return static_cast<int>(::syscall(SYS_fchmod, fd, mode));
}

namespace kov::tui::testing {

FailingFchmod::FailingFchmod(int error, int times) {
  failure_errno = error;
  failures_left = times;
  calls_seen = 0;
  armed = true;
}

FailingFchmod::~FailingFchmod() {
  armed = false;
  failures_left = 0;
}

int FailingFchmod::calls() const {
  return calls_seen.load();
}

}  // namespace kov::tui::testing
