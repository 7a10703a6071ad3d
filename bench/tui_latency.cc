// Key-to-frame latency of kov-tui: starts the stand-in daemon and kov-tui on a pseudo-terminal
// of 120x40 with a debug socket, subscribes to frames over the socket, then injects 1,000 single
// keys (typing "x" and taking it back with Backspace, so that every key changes the screen) and
// measures, for each, the time from sending the key request to the first frame that shows it.
// Prints the median and the 99th percentile: first with nothing else happening, then while a job
// floods a display tab that follows it (10,000 lines, then 10 ms, again and again), the keys 5 ms
// apart so that they meet the flood at every point; it also prints the CPU kov-tui used meanwhile.
// The programs are taken from the directory of this benchmark (the build's bin/).

#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/pty_program.h"
#include "common/error.h"
#include "common/error_report.h"
#include "common/os_error.h"
#include "common/process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kov::bench::Env;
using kov::bench::make_temp_directory;
using kov::bench::PtyProgram;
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
  // Reads lines until one holds `text` (within 30 s).
  void wait_for(std::string_view text) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (line().find(text) == std::string::npos) {
      if (Clock::now() > deadline) throw Error(fmt::format("{:?} did not show in 30 s", text));
    }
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

double percentile(std::vector<double> sorted, double p) {
  const size_t index = std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()));
  return sorted[index];
}

// Sends keys over one debug connection and reads the frames they bring on another.
class KeyTimer {
 public:
  KeyTimer(DebugConnection& frames, DebugConnection& keys) : frames_(frames), keys_(keys) {}

  // Types `line` into the input and submits it.
  void submit(const std::string& line) {
    request(fmt::format(R"("command":"write-chars","text":"{}")", line));
    request(R"("command":"send-keys","keys":["enter"])");
  }

  // Milliseconds from each key request to the first frame that shows it: "x" typed into the
  // empty input, then taken back with Backspace; `pause` between the keys.
  std::vector<double> time_keys(int count, std::chrono::milliseconds pause = {}) {
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
      std::this_thread::sleep_for(pause);
      const bool typing = i % 2 == 0;
      frames_.drain();
      const auto sent = Clock::now();
      request(fmt::format(R"("command":"send-keys","keys":["{}"])", typing ? "x" : "backspace"));
      for (;;) {
        const bool shows_x = frames_.line().find("] > x") != std::string::npos;
        if (shows_x == typing) break;
      }
      samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    std::sort(samples.begin(), samples.end());
    return samples;
  }

 private:
  void request(const std::string& members) {
    keys_.send(fmt::format(R"({{"id":{},{}}})", ++id_, members));
    keys_.line();
  }

  DebugConnection& frames_;
  DebugConnection& keys_;
  int id_ = 1;
};

void print_latency(const char* while_what, const std::vector<double>& samples) {
  fmt::print("  {}: median {:.2f} ms, p99 {:.2f} ms (min {:.2f} ms, max {:.2f} ms)\n", while_what,
             percentile(samples, 0.5), percentile(samples, 0.99), samples.front(), samples.back());
  std::fflush(stdout);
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
    fmt::print(
        "tui_latency: {} single keys into kov-tui on a {}x{} pseudo-terminal, time from the key "
        "request to the first frame event that shows it\n",
        kKeys, kColumns, kRows);

    PtyProgram tui({(bin / "kov-tui").string()}, env, kColumns, kRows);
    DebugConnection frames(debug_socket);
    frames.send(R"({"id":1,"command":"subscribe","styled":false})");
    frames.line();  // the acknowledgement
    frames.line();  // the first frame
    DebugConnection keys(debug_socket);
    KeyTimer timer(frames, keys);
    print_latency("nothing else happening", timer.time_keys(kKeys));

    timer.submit("while :; do seq 1 10000; sleep 0.01; done");
    frames.wait_for("status: running");
    timer.submit(":tail J1");
    frames.wait_for("following stdout for J1");
    const kov::bench::ProcessUsage before = kov::bench::process_usage(tui.pid());
    const auto flood_started = Clock::now();
    print_latency("a job flooding the followed tab (keys 5 ms apart)",
                  timer.time_keys(kKeys, std::chrono::milliseconds(5)));
    fmt::print("  (kov-tui used {:.2f} s of CPU in the {:.2f} s of the flood's keys)\n",
               kov::bench::process_usage(tui.pid()).cpu_seconds - before.cpu_seconds,
               std::chrono::duration<double>(Clock::now() - flood_started).count());
    timer.submit(":kill J1");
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
