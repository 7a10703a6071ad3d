// Stream benchmark: the stand-in daemon streams 256 MiB of text output in 64 KiB chunks to
// `kov-client run`, whose standard output goes to /dev/null. Prints the client's CPU time
// (user + system) per GiB streamed and the wall-clock throughput, for each run and the median.
// The programs are taken from the directory of this benchmark (the build's bin/).

#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "common/error_report.h"
#include "common/os_error.h"
#include "common/process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kStreamBytes = 256ull << 20;
constexpr std::uint64_t kChunkBytes = 64 << 10;
constexpr int kRuns = 5;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

struct Sample {
  double cpu_seconds;
  double wall_seconds;
};

double cpu_seconds_of_children() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw kov::common::Error(fmt::format("write {}", path.string()));
}

void run_checked(const kov::common::Command& command, const std::string& what) {
  const kov::common::ExitStatus status = kov::common::run_and_wait(command);
  if (!status.success()) {
    throw kov::common::Error(
        fmt::format("{} failed: {}", what, kov::common::describe_exit_status(status)));
  }
}

void stop_daemon(const fs::path& socket_path) {
  std::ifstream pid_file(socket_path.string() + ".pid");
  pid_t pid = 0;
  if (pid_file >> pid && pid > 0) ::kill(pid, SIGTERM);
}

}  // namespace

int main() {
  kov::common::ignore_sigpipe();
  fs::path root;
  fs::path socket_path;
  try {
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    std::string dir_template = (fs::temp_directory_path() / "kov-stream-bench-XXXXXX").string();
    if (!mkdtemp(dir_template.data())) throw kov::common::os_error_with_context("mkdtemp", errno);
    root = dir_template;
    socket_path = root / "kov-shell" / "kovd.sock";
    write_file(root / "scenario.json",
               fmt::format(R"({{"run":{{"stream":{{"bytes":{},"chunk":{}}}}}}})", kStreamBytes,
                           kChunkBytes));
    write_file(root / "stream.kov", "echo stream\n");

    const std::vector<std::pair<std::string, std::string>> env = {
        {"XDG_RUNTIME_DIR", root.string()},
        {"KOVD_SCENARIO", (root / "scenario.json").string()},
        {"KOV_SOCKET", socket_path.string()},
        {"KOV_DAEMON_BIN", (bin / "kovd").string()},
    };
    kov::common::Command start{.program = (bin / "kovd").string(),
                               .args = {"start", "--socket", socket_path.string()}};
    start.env_overrides = env;
    run_checked(start, "kovd start");

    std::vector<Sample> samples;
    for (int i = 0; i < kRuns; ++i) {
      kov::common::Command client{.program = (bin / "kov-client").string(),
                                  .args = {"run", (root / "stream.kov").string()}};
      client.env_overrides = env;
      client.out = kov::common::StdioMode::Null;
      const double cpu_before = cpu_seconds_of_children();
      const auto wall_start = Clock::now();
      run_checked(client, "kov-client run");
      const double wall = std::chrono::duration<double>(Clock::now() - wall_start).count();
      samples.push_back({cpu_seconds_of_children() - cpu_before, wall});
    }

    const double gib = kStreamBytes / kGiB;
    fmt::print("stream_bench: {} MiB in {} KiB chunks through `kov-client run` to /dev/null\n",
               kStreamBytes >> 20, kChunkBytes >> 10);
    for (const Sample& s : samples) {
      fmt::print("  run: client CPU {:.3f} s/GiB, wall {:.0f} MiB/s\n", s.cpu_seconds / gib,
                 (kStreamBytes >> 20) / s.wall_seconds);
    }
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.cpu_seconds < b.cpu_seconds; });
    const Sample& median = samples[samples.size() / 2];
    fmt::print("median: client CPU {:.3f} s/GiB (user + sys), wall {:.0f} MiB/s\n",
               median.cpu_seconds / gib, (kStreamBytes >> 20) / median.wall_seconds);
  } catch (const kov::common::Error& error) {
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
