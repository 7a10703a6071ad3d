#include "tui/program/job_control.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/this_coro.hpp>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "common/error.h"
#include "common/os_error.h"
#include "common/owned_fd.h"
#include "common/signal_action.h"
#include "common/use_tuple.h"
#include "tui/term/sequences.h"

namespace kov::tui {
namespace {

// Each signal noted gets the next number, so that take() can tell which of a stop and a
// continue came last. 0 is none.
std::atomic<std::uint64_t> g_signal_count{0};
std::atomic<std::uint64_t> g_last_stop{0};
std::atomic<std::uint64_t> g_last_continue{0};
std::atomic<int> g_wake_fd{-1};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "noted in a signal handler");

// Keeps the larger number: two handlers may run at once on two threads.
void note(std::atomic<std::uint64_t>& last, std::uint64_t number) {
  std::uint64_t seen = last.load();
  while (seen < number && !last.compare_exchange_weak(seen, number)) {
  }
}

void on_job_control(int signal_number) {
  const int saved = errno;
  note(signal_number == SIGTSTP ? g_last_stop : g_last_continue, g_signal_count.fetch_add(1) + 1);
  const int fd = g_wake_fd.load();
  if (fd >= 0) {
    const char byte = 1;
    const ssize_t ignored = ::write(fd, &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

// Installs the handler over the default disposition only; true when it did.
bool catch_signal(int signal_number, struct sigaction& previous) {
  if (::sigaction(signal_number, nullptr, &previous) != 0 || !common::is_default_action(previous)) {
    return false;
  }
  struct sigaction action {};
  action.sa_handler = on_job_control;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  return ::sigaction(signal_number, &action, nullptr) == 0;
}

// Whether a continue came after the stop numbered `stop`: noted by the handler, or sent but
// still waiting for the thread it went to (pending for the process, which sigpending shows only
// while it is blocked here).
bool continued_since(std::uint64_t stop) {
  if (g_last_continue.load() > stop) return true;
  sigset_t cont;
  sigset_t previous;
  sigset_t pending;
  sigemptyset(&cont);
  sigaddset(&cont, SIGCONT);
  ::pthread_sigmask(SIG_BLOCK, &cont, &previous);
  const bool waiting = ::sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return waiting || g_last_continue.load() > stop;
}

// Wakes the run loop for every signal noted, until the handlers are gone (the write end closed)
// or the run loop is.
asio::awaitable<void> wake_run_loop(common::OwnedFd read_end, common::Sender<AppEvent> wake) {
  asio::posix::stream_descriptor pipe(co_await asio::this_coro::executor, read_end.release());
  for (;;) {
    auto [ec] =
        co_await pipe.async_wait(asio::posix::stream_descriptor::wait_read, common::use_tuple);
    if (ec) co_return;
    char drain[64];
    ssize_t n;
    while ((n = ::read(pipe.native_handle(), drain, sizeof drain)) > 0) {
    }
    if (n == 0) co_return;
    if (wake.try_send(app_event::Tick{})) co_return;
  }
}

}  // namespace

JobControlSignals::JobControlSignals(asio::io_context& runtime, common::Sender<AppEvent> wake) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw common::os_error(errno);
  common::OwnedFd read_end(fds[0]);
  wake_fd_ = fds[1];
  stops_taken_ = g_last_stop.load();
  continues_taken_ = g_last_continue.load();
  g_wake_fd = wake_fd_;
  asio::co_spawn(runtime, wake_run_loop(std::move(read_end), std::move(wake)), asio::detached);
  tstp_caught_ = catch_signal(SIGTSTP, previous_tstp_);
  cont_caught_ = catch_signal(SIGCONT, previous_cont_);
}

JobControlSignals::~JobControlSignals() {
  if (tstp_caught_) ::sigaction(SIGTSTP, &previous_tstp_, nullptr);
  if (cont_caught_) ::sigaction(SIGCONT, &previous_cont_, nullptr);
  g_wake_fd = -1;
  ::close(wake_fd_);  // the waking task sees the end and ends
}

JobControlRequest JobControlSignals::take() {
  const std::uint64_t stop = g_last_stop.load();
  const std::uint64_t continued = g_last_continue.load();
  const bool new_stop = stop > stops_taken_;
  const bool new_continue = continued > continues_taken_;
  stops_taken_ = stop;
  continues_taken_ = continued;
  // A stop that a later continue overtook is over before it began: the terminal stays ours.
  if (new_stop && stop > continued) {
    stop_taken_ = stop;
    return JobControlRequest::Stop;
  }
  return new_stop || new_continue ? JobControlRequest::Continue : JobControlRequest::None;
}

void JobControlSignals::stop_until_continued() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &default_action, &ours);
  // The signal goes to this thread, which does not block it: the process stops before raise
  // returns, and goes on from here when it is continued. A continue that came while the
  // terminal was being given back has overtaken the stop: stopping now would wait for a
  // continue that has already been.
  if (!continued_since(stop_taken_)) ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &ours, nullptr);
  continues_taken_ = g_last_continue.load();
}

void give_terminal_back_for_stop(term::Terminal& terminal, bool keyboard_enhancement_pushed) {
  try {
    term::restore_input_modes(terminal.output_fd(), keyboard_enhancement_pushed);
  } catch (const common::Error&) {
  }
  try {
    terminal.suspend();
  } catch (const common::Error&) {
  }
}

void take_terminal_back(term::Terminal& terminal, bool keyboard_enhancement_pushed,
                        bool mouse_capture) {
  common::with_context("take the terminal back after a stop", [&] {
    terminal.resume();
    std::string modes(term::kEnableBracketedPaste);
    if (keyboard_enhancement_pushed) modes += term::kPushKeyboardEnhancement;
    if (mouse_capture) modes += term::kEnableMouseCapture;
    terminal.write(modes);
  });
}

}  // namespace kov::tui
