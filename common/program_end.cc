#include "common/program_end.h"

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <atomic>
#include <cerrno>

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
  struct sigaction action {};
  action.sa_handler = end_marked_children;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&action.sa_mask, signal_number);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    // A signal the program was started with ignored stays ignored (`nohup` ignores SIGHUP).
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
        current.sa_handler == SIG_IGN) {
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
