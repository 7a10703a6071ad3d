/*
 * Runs a program on its own pseudo-terminal: the constructor forks it and starts a thread that
 * hands its output to `on_output`. That callback runs on the reader thread, so state it shares
 * with the caller needs synchronizing. `wait_exit` records a reaped child in `exited_`, which the
 * destructor checks.
 */
#include "bench/pty_program.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/os_error.h"

namespace kov::bench {

PtyProgram::PtyProgram(const std::vector<std::string>& argv, const Env& env, unsigned short columns,
                       unsigned short rows, std::function<void(std::string_view)> on_output) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  winsize size{};
  size.ws_col = columns;
  size.ws_row = rows;
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw common::os_error_with_context("forkpty", errno);
  if (pid_ == 0) {
    // These override or add to the inherited environment; `execv` searches no PATH, so `argv[0]`
    // must be a path.
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  reader_ = std::thread([this, on_output = std::move(on_output)] {
    char buffer[65536];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      // The 50 ms limit lets a silent terminal's reader notice `stop_`.
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      // Output is drained even without a callback, or the program would block on a full terminal
      // buffer.
      if (on_output) on_output(std::string_view(buffer, static_cast<size_t>(n)));
    }
  });
}

PtyProgram::~PtyProgram() {
  // A reaped pid may belong to another process, so it must not be signalled.
  if (!exited_) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  stop_ = true;
  // Joined before the close, so the thread never polls a closed or reused descriptor.
  reader_.join();
  ::close(master_);
}

void PtyProgram::type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw common::os_error_with_context("write to the program's terminal", errno);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool PtyProgram::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exited_) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace kov::bench
