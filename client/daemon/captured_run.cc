/*
 * Runs a program to its end and collects its output and exit status. start_child resolves the name
 * and spawns with empty input and two pipes, drain_outputs reads both pipes until they close, and
 * only then is the child waited for. That order matters: a child blocked on a full pipe would
 * never exit.
 */
#include "client/daemon/captured_run.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "common/error.h"
#include "common/os_error.h"
#include "common/search_path.h"

namespace kov::client {
namespace {

// The first try is not counted: at most 11 spawns with 10 pauses, about 250 ms of waiting in all.
constexpr int kBusyRetries = 10;
constexpr auto kBusyRetryDelay = std::chrono::milliseconds(25);

// The path to execute: `program` itself when it holds a `/`, else the first executable file of
// that name on PATH.
std::optional<std::string> executable_path(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  if (program.empty()) return std::nullopt;
  return common::find_executable_on_path(
      program, common::search_path_value().value_or(common::default_search_path()));
}

common::Child start_child(const std::string& program, const std::vector<std::string>& args) {
  const std::optional<std::string> path = executable_path(program);
  if (!path) throw common::os_error(ENOENT);
  common::Command command{.program = *path, .args = args};
  // The child sees the name as the caller gave it, not the path found on PATH.
  command.argv0 = program;
  command.in = common::StdioMode::Null;
  command.out = common::StdioMode::Pipe;
  command.err = common::StdioMode::Pipe;
  for (int attempt = 0;; ++attempt) {
    auto started = common::try_spawn(command);
    if (auto* child = std::get_if<common::Child>(&started)) return std::move(*child);
    const int errnum = std::get<int>(started);
    // ETXTBSY means the file is open for writing somewhere, which may pass shortly; other errors
    // are thrown at once.
    if (errnum != ETXTBSY || attempt == kBusyRetries) throw common::os_error(errnum);
    std::this_thread::sleep_for(kBusyRetryDelay);
  }
}

// Reads both pipes until each has ended, whichever the child writes to first.
void drain_outputs(common::Child& child, std::string& out, std::string& err) {
  struct Source {
    // References into the Child, so closing a pipe below also updates the Child's own descriptor.
    int& fd;
    std::string& bytes;
  };
  Source sources[] = {{child.stdout_fd, out}, {child.stderr_fd, err}};
  char buf[16384];
  for (;;) {
    pollfd fds[2];
    nfds_t count = 0;
    Source* polled[2];
    for (Source& source : sources) {
      if (source.fd < 0) continue;
      // Rebuilt each round with open pipes only; `polled` maps each slot back to its source.
      fds[count] = pollfd{source.fd, POLLIN, 0};
      polled[count++] = &source;
    }
    if (count == 0) return;
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      throw common::os_error(errno);
    }
    for (nfds_t i = 0; i < count; ++i) {
      // Any event leads to a read, since a hang-up can arrive without POLLIN.
      if (fds[i].revents == 0) continue;
      const ssize_t n = ::read(polled[i]->fd, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        ::close(polled[i]->fd);
        // Marks the pipe as finished; once both are negative the loop returns.
        polled[i]->fd = -1;
        continue;
      }
      polled[i]->bytes.append(buf, static_cast<size_t>(n));
    }
  }
}

}  // namespace

CapturedRun run_captured(const std::string& program, const std::vector<std::string>& args) {
  common::Child child = start_child(program, args);
  CapturedRun run;
  try {
    drain_outputs(child, run.stdout_bytes, run.stderr_bytes);
  } catch (...) {
    // Without this a failed read loop would leave the child running and unreaped.
    child.kill_and_reap();
    throw;
  }
  run.status = child.wait();
  return run;
}

}  // namespace kov::client
