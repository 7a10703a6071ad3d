#include "common/program_end.h"

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <vector>

#include "common/signal_action.h"

namespace kov::common {
namespace {

// Lock-free slots, so the signal handler may read and clear them; 0 is a free slot.
std::array<std::atomic<pid_t>, 16> marked_children{};

static_assert(std::atomic<pid_t>::is_always_lock_free);

extern "C" void end_marked_children(int signal_number) {
  const int saved_errno = errno;
  for (std::atomic<pid_t>& slot : marked_children) {
    const pid_t pid = slot.exchange(0);
    if (pid <= 0) continue;
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  // The signal is blocked while its handler runs: with the default action back in place, it
  // ends the program as soon as the handler returns.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  errno = saved_errno;
}

}  // namespace

void end_children_with_program() {
  // The faults are not blocked while the handler runs: one inside it must end the program.
  constexpr int kFaults[] = {SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV};
  constexpr int kOthers[] = {SIGHUP,  SIGINT,    SIGQUIT,   SIGTERM, SIGPIPE, SIGUSR1,
                             SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
                             SIGPWR,  SIGSTKFLT, SIGTRAP,   SIGSYS,  SIGIO};
  std::vector<int> signals(std::begin(kOthers), std::end(kOthers));
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    signals.push_back(signal_number);
  }
  struct sigaction action {};
  action.sa_handler = end_marked_children;
  sigemptyset(&action.sa_mask);
  for (int signal_number : signals) sigaddset(&action.sa_mask, signal_number);
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  signals.insert(signals.end(), std::begin(kFaults), std::end(kFaults));
  for (int signal_number : signals) {
    // Only over the default action: a signal the program was started with ignored stays ignored
    // (`nohup` ignores SIGHUP), and a handler already there (a sanitizer's) stays.
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || !is_default_action(current)) {
      continue;
    }
    ::sigaction(signal_number, &action, nullptr);
  }
}

bool is_end_children_action(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == end_marked_children;
}

void end_with_program(pid_t pid) {
  for (std::atomic<pid_t>& slot : marked_children) {
    pid_t free_slot = 0;
    if (slot.compare_exchange_strong(free_slot, pid)) return;
  }
}

void release_from_program_end(pid_t pid) {
  for (std::atomic<pid_t>& slot : marked_children) {
    pid_t marked = pid;
    if (slot.compare_exchange_strong(marked, 0)) return;
  }
}

}  // namespace kov::common
