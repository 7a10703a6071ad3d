// Key-to-frame latency of kov-tui: starts the stand-in daemon and kov-tui on a pseudo-terminal
// of 120x40 with a debug socket, subscribes to frames over the socket, then injects 1,000 single
// keys (typing "x" and taking it back with Backspace, so that every key changes the screen) and
// measures, for each, the time from sending the key request to the next frame event. Prints the
// median and the 99th percentile. The programs are taken from the directory of this benchmark
// (the build's bin/).

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "common/error.h"
#include "common/error_report.h"
#include "common/os_error.h"
#include "common/process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kov::bench::Env;
using kov::bench::make_temp_directory;
using kov::bench::stop_daemon;
using kov::common::Error;

constexpr int kKeys = 1000;
constexpr unsigned short kColumns = 120;
constexpr unsigned short kRows = 40;
constexpr int kReadTimeoutMs = 5000;

// One connection to the debug socket, read line by line.
class DebugConnection {
 public:
  explicit DebugConnection(const fs::path& path) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
      if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return;
      ::close(fd_);
      if (Clock::now() > deadline) throw Error("kov-tui did not open its debug socket in 10 s");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~DebugConnection() { ::close(fd_); }

  void send(const std::string& line) {
    const std::string bytes = line + "\n";
    if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw kov::common::os_error_with_context("write to the debug socket", errno);
    }
  }
  // Drops the whole lines that already arrived.
  void drain() {
    char chunk[65536];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) break;
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) break;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
    const auto last = buffer_.rfind('\n');
    if (last != std::string::npos) buffer_.erase(0, last + 1);
  }
  std::string line() {
    for (;;) {
      const auto lf = buffer_.find('\n');
      if (lf != std::string::npos) {
        std::string out = buffer_.substr(0, lf);
        buffer_.erase(0, lf + 1);
        return out;
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, kReadTimeoutMs) <= 0) throw Error("no line from the debug socket in 5 s");
      char chunk[65536];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) throw Error("the debug socket closed");
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  std::string buffer_;
};

// Starts kov-tui on a new pseudo-terminal; the terminal's output is read and dropped by a thread.
class TuiOnPty {
 public:
  TuiOnPty(const fs::path& program, const Env& env) {
    winsize size{};
    size.ws_col = kColumns;
    size.ws_row = kRows;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw kov::common::os_error_with_context("forkpty", errno);
    if (pid_ == 0) {
      for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
      ::signal(SIGPIPE, SIG_DFL);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    drain_ = std::thread([this] {
      char buffer[65536];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        if (::read(master_, buffer, sizeof buffer) <= 0) return;
      }
    });
  }
  ~TuiOnPty() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    stop_ = true;
    drain_.join();
    ::close(master_);
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::atomic<bool> stop_{false};
  std::thread drain_;
};

double percentile(std::vector<double> sorted, double p) {
  const size_t index = std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()));
  return sorted[index];
}

}  // namespace

int main() {
  kov::common::ignore_sigpipe();
  fs::path root;
  fs::path socket_path;
  try {
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    root = make_temp_directory("kov-tui-bench");
    socket_path = root / "kov-shell" / "kovd.sock";
    const fs::path debug_socket = root / "debug.sock";
    const Env env = {
        {"XDG_RUNTIME_DIR", root.string()},
        {"HOME", root.string()},
        {"KOV_SOCKET", socket_path.string()},
        {"KOV_DAEMON_BIN", (bin / "kovd").string()},
        {"KOV_TUI_DEBUG_SOCKET", debug_socket.string()},
        {"TERM", "xterm-256color"},
    };
    kov::common::Command start{.program = (bin / "kovd").string(),
                               .args = {"start", "--socket", socket_path.string()}};
    start.env_overrides = env;
    const auto started = kov::common::run_and_wait(start);
    if (!started.success()) throw Error("kovd start failed");

    std::vector<double> samples;
    {
      TuiOnPty tui(bin / "kov-tui", env);
      DebugConnection frames(debug_socket);
      frames.send(R"({"id":1,"command":"subscribe","styled":false})");
      frames.line();  // the acknowledgement
      frames.line();  // the first frame
      DebugConnection keys(debug_socket);
      for (int i = 0; i < kKeys; ++i) {
        const std::string token = i % 2 == 0 ? "x" : "backspace";
        frames.drain();  // a frame of the one-second tick is not the key's
        const auto sent = Clock::now();
        keys.send(fmt::format(R"({{"id":{},"command":"send-keys","keys":["{}"]}})", i + 2, token));
        frames.line();
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        keys.line();  // the acknowledgement came before the frame
      }
    }
    std::sort(samples.begin(), samples.end());
    fmt::print(
        "tui_latency: {} single keys into kov-tui on a {}x{} pseudo-terminal, time from the "
        "key request to the next frame event\n",
        kKeys, kColumns, kRows);
    fmt::print("median {:.2f} ms, p99 {:.2f} ms (min {:.2f} ms, max {:.2f} ms)\n",
               percentile(samples, 0.5), percentile(samples, 0.99), samples.front(),
               samples.back());
  } catch (const Error& error) {
    if (!socket_path.empty()) stop_daemon(socket_path);
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
    return kov::common::report_error(error);
  }
  stop_daemon(socket_path);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
