#include "front/child_signals.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

#include "common/os_error.h"

namespace kov::front {
namespace {

constexpr std::array<int, 2> kPassedSignals = {SIGTERM, SIGHUP};

// The program being waited for; 0 while there is none (a signal then has no one to go to).
std::atomic<pid_t> g_child{0};
// The first of the signals that came while the program ran; 0 while none did.
std::atomic<int> g_received{0};
std::array<struct sigaction, kPassedSignals.size()> g_previous{};
std::array<bool, kPassedSignals.size()> g_replaced{};
sigset_t g_previous_mask;

static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void pass_signal_on(int signal_number, siginfo_t*, void*) {
  const int saved_errno = errno;
  int none = 0;
  g_received.compare_exchange_strong(none, signal_number);
  const pid_t child = g_child.load();
  if (child > 0) ::kill(child, signal_number);
  errno = saved_errno;
}

// Ends `kov` as the signal would have without our handler.
[[noreturn]] void end_by_signal(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
  // The default action of both signals ends the process; should it not, end as it would have.
  ::_exit(128 + signal_number);
}

sigset_t passed_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kPassedSignals) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

SignalsPassedToChild::SignalsPassedToChild() {
  const sigset_t passed = passed_set();
  ::sigprocmask(SIG_BLOCK, &passed, &g_previous_mask);
  struct sigaction action {};
  action.sa_sigaction = pass_signal_on;
  action.sa_mask = passed;
  // No SA_RESTART: the wait below is the only call the signals can interrupt, and it returns with
  // EINTR after the handler ran. (A handler that a sanitizer's runtime delays until the call
  // returns would otherwise wait for the child's end, and never pass the signal on.)
  action.sa_flags = SA_SIGINFO;
  g_received.store(0);
  for (size_t i = 0; i < kPassedSignals.size(); ++i) {
    g_replaced[i] = false;
    struct sigaction& previous = g_previous[i];
    if (::sigaction(kPassedSignals[i], nullptr, &previous) != 0) continue;
    // A signal `kov` was started with ignored (`nohup` ignores SIGHUP) stays ignored.
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
    g_replaced[i] = ::sigaction(kPassedSignals[i], &action, nullptr) == 0;
  }
}

SignalsPassedToChild::~SignalsPassedToChild() {
  g_child.store(0);
  for (size_t i = 0; i < kPassedSignals.size(); ++i) {
    if (g_replaced[i]) ::sigaction(kPassedSignals[i], &g_previous[i], nullptr);
  }
  ::sigprocmask(SIG_SETMASK, &g_previous_mask, nullptr);
}

common::ExitStatus SignalsPassedToChild::wait(common::Child& child) {
  g_child.store(child.pid());
  const sigset_t passed = passed_set();
  ::sigprocmask(SIG_UNBLOCK, &passed, nullptr);
  // Wait for the end without reaping: until the child is reaped its pid cannot go to another
  // process, so a signal passed on meanwhile reaches no one else.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) throw common::os_error(errno);
  }
  // From here a signal waits, pending, until it is raised below or the former handling is back.
  ::sigprocmask(SIG_BLOCK, &passed, nullptr);
  g_child.store(0);
  const common::ExitStatus status = child.wait();
  if (const int signal_number = g_received.load()) end_by_signal(signal_number);
  return status;
}

}  // namespace kov::front
