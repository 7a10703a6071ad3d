/*
 * Waits on the input descriptor and on a pipe that a signal handler writes to, so typed bytes and
 * a size change wake the same poll. Waiting only sets flags; reading turns a flag into queued
 * events and hands out one per call, a size change before new input. Bytes go through the decoder,
 * and a short second wait settles whether an unfinished sequence is all there is. The loop
 * function alternates the two calls until delivery is refused or one of them throws.
 */
#include "tui/term/input_reader.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include "common/error.h"
#include "common/os_error.h"

namespace kov::tui::term {
namespace {

std::atomic<int> g_resize_pipe{-1};
struct sigaction g_previous_winch {};

void on_winch(int) {
  // The signal can land between a failed system call and the check of its errno, so the
  // interrupted code must find errno unchanged.
  int saved = errno;
  int fd = g_resize_pipe.load();
  if (fd >= 0) {
    char b = 1;
    ssize_t ignored = ::write(fd, &b, 1);
    (void)ignored;
  }
  errno = saved;
}

constexpr int kEscapeWaitMs = 20;

}  // namespace

InputReader::InputReader(int input_fd) : input_fd_(input_fd) {
  // Non-blocking at both ends: the drain loop in poll stops when the pipe is empty, and the
  // handler cannot hang on a full one.
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw common::os_error(errno);
  // Stored before the handler is installed, so the first signal already finds the pipe. The
  // destructor goes the other way and closes the pipe last.
  g_resize_pipe.store(pipe_[1]);
  struct sigaction act {};
  act.sa_handler = on_winch;
  act.sa_flags = SA_RESTART;
  sigemptyset(&act.sa_mask);
  if (sigaction(SIGWINCH, &act, &g_previous_winch) != 0) {
    int err = errno;
    g_resize_pipe.store(-1);
    ::close(pipe_[0]);
    ::close(pipe_[1]);
    throw common::os_error(err);
  }
}

InputReader::~InputReader() {
  sigaction(SIGWINCH, &g_previous_winch, nullptr);
  g_resize_pipe.store(-1);
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

bool InputReader::poll(std::chrono::milliseconds timeout) {
  if (!queue_.empty() || input_ready_ || resized_) return true;
  pollfd fds[2] = {{input_fd_, POLLIN, 0}, {pipe_[0], POLLIN, 0}};
  int rc = ::poll(fds, 2, static_cast<int>(timeout.count()));
  if (rc < 0) {
    // SIGWINCH itself can end the wait this way; its byte in the pipe makes the next call report
    // the change.
    if (errno == EINTR) return false;
    throw common::os_error(errno);
  }
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (::read(pipe_[0], drain, sizeof drain) > 0) {
    }
    resized_ = true;
  }
  // Hang-ups and errors count as ready so that read_input runs into them and reports them.
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) input_ready_ = true;
  return input_ready_ || resized_;
}

void InputReader::take_resize() {
  resized_ = false;
  winsize ws{};
  if (ioctl(input_fd_, TIOCGWINSZ, &ws) != 0) throw common::os_error(errno);
  queue_.emplace_back(ResizeEvent{ws.ws_col, ws.ws_row});
}

void InputReader::read_input() {
  input_ready_ = false;
  char buf[4096];
  std::vector<Event> events;
  for (;;) {
    ssize_t n = ::read(input_fd_, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      throw common::os_error(errno);
    }
    if (n == 0) throw common::Error("end of input");
    decoder_.feed(std::string_view(buf, static_cast<size_t>(n)), events);
    if (!decoder_.pending()) break;
    // An unfinished escape sequence: give the rest a moment to arrive.
    pollfd pfd{input_fd_, POLLIN, 0};
    int rc;
    do {
      rc = ::poll(&pfd, 1, kEscapeWaitMs);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) throw common::os_error(errno);
    if (rc == 0) {
      decoder_.flush(events);
      break;
    }
  }
  for (Event& e : events) queue_.push_back(std::move(e));
}

std::optional<Event> InputReader::read() {
  if (queue_.empty() && resized_) take_resize();
  // Skipped when a resize was just queued; input_ready_ stays set, so the bytes are read on a
  // later call.
  if (queue_.empty() && input_ready_) read_input();
  if (queue_.empty()) return std::nullopt;
  Event e = std::move(queue_.front());
  queue_.pop_front();
  return e;
}

void run_terminal_input(InputReader& reader, const std::function<bool(Event&&)>& deliver,
                        const std::function<void(std::string)>& fail) {
  for (;;) {
    try {
      if (!reader.poll(std::chrono::milliseconds(-1))) continue;
    } catch (const std::exception& e) {
      fail(fmt::format("terminal event {} failed: {}", "poll", e.what()));
      return;
    }
    std::optional<Event> event;
    try {
      event = reader.read();
    } catch (const std::exception& e) {
      fail(fmt::format("terminal event {} failed: {}", "read", e.what()));
      return;
    }
    if (!event) continue;
    if (std::holds_alternative<FocusGained>(*event) || std::holds_alternative<FocusLost>(*event)) {
      continue;
    }
    if (!deliver(std::move(*event))) return;
  }
}

}  // namespace kov::tui::term
