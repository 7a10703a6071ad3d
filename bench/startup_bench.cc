// Start-up benchmark: a short exchange with the daemon, as scripts and prompts run it. Runs
// `kov-client session list` against the stand-in daemon and `tmux ls` against a private tmux
// server, alternately, and prints each one's median CPU time (user + system of the child) and
// the ratio of the two. The client and the daemon are taken from the directory of this benchmark
// (the build's bin/); tmux from PATH.

#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "common/error_report.h"
#include "common/os_error.h"
#include "common/process.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 50;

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

// CPU seconds the command cost, from the rusage of our waited-for children.
double cpu_of(const kov::common::Command& command, const std::string& what) {
  const double before = cpu_seconds_of_children();
  run_checked(command, what);
  return cpu_seconds_of_children() - before;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

fs::path find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const fs::path candidate = fs::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw kov::common::Error(fmt::format("{} not found in PATH", name));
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
  fs::path tmux;
  std::string tmux_server;
  auto tmux_command = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"-L", tmux_server, "-f", "/dev/null"});
    kov::common::Command command{.program = tmux.string(), .args = std::move(args)};
    command.out = kov::common::StdioMode::Null;
    return command;
  };
  auto stop_all = [&] {
    if (!socket_path.empty()) stop_daemon(socket_path);
    if (!tmux_server.empty()) {
      try {
        kov::common::run_and_wait(tmux_command({"kill-server"}));
      } catch (const kov::common::Error&) {
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  };
  try {
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    tmux = find_in_path("tmux");
    std::string dir_template = (fs::temp_directory_path() / "kov-startup-bench-XXXXXX").string();
    if (!mkdtemp(dir_template.data())) throw kov::common::os_error_with_context("mkdtemp", errno);
    root = dir_template;
    socket_path = root / "kov-shell" / "kovd.sock";
    write_file(root / "scenario.json", R"({"sessions":[{"name":"build"},{"name":"web"}]})");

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

    tmux_server = fmt::format("kov-startup-bench-{}", ::getpid());
    run_checked(tmux_command({"new-session", "-d", "-s", "build", "-x", "80", "-y", "24"}),
                "tmux new-session");
    run_checked(tmux_command({"new-session", "-d", "-s", "web", "-x", "80", "-y", "24"}),
                "tmux new-session");

    kov::common::Command client{.program = (bin / "kov-client").string(),
                                .args = {"session", "list"}};
    client.env_overrides = env;
    client.out = kov::common::StdioMode::Null;
    const kov::common::Command tmux_ls = tmux_command({"ls"});

    // One of each first, so neither pays for cold caches in the figures.
    cpu_of(client, "kov-client session list");
    cpu_of(tmux_ls, "tmux ls");
    std::vector<double> client_cpu;
    std::vector<double> tmux_cpu;
    for (int i = 0; i < kRuns; ++i) {
      client_cpu.push_back(cpu_of(client, "kov-client session list"));
      tmux_cpu.push_back(cpu_of(tmux_ls, "tmux ls"));
    }
    const double client_median = median(client_cpu);
    const double tmux_median = median(tmux_cpu);
    fmt::print("startup_bench: median CPU (user + sys) of {} runs each, alternating\n", kRuns);
    fmt::print("  kov-client session list  {:.2f} ms\n", client_median * 1e3);
    fmt::print("  tmux ls                  {:.2f} ms\n", tmux_median * 1e3);
    if (tmux_median > 0) {
      fmt::print("ratio (kov-client / tmux): {:.2f}\n", client_median / tmux_median);
    } else {
      fmt::print("ratio (kov-client / tmux): n/a (tmux ls measured as 0 ms)\n");
    }
  } catch (const kov::common::Error& error) {
    stop_all();
    return kov::common::report_error(error);
  }
  stop_all();
  return 0;
}
