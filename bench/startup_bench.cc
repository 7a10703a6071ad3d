// Start-up benchmark: a short exchange with the daemon, as scripts and prompts run it. Runs
// `kov-client session list` against the stand-in daemon and `tmux ls` against a private tmux
// server, alternately, and prints each one's median CPU time (user + system of the child) and
// the ratio of the two. The client and the daemon are taken from the directory of this benchmark
// (the build's bin/); tmux from PATH.

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/tmux_server.h"
#include "common/error.h"
#include "common/error_report.h"
#include "common/process.h"

namespace {

namespace fs = std::filesystem;
using kov::bench::cpu_seconds_of_children;
using kov::bench::Env;
using kov::bench::make_temp_directory;
using kov::bench::median;
using kov::bench::run_checked;
using kov::bench::start_daemon;
using kov::bench::stop_daemon;
using kov::bench::write_file;

constexpr int kRuns = 50;

// CPU seconds the command cost, from the rusage of our waited-for children.
double cpu_of(const kov::common::Command& command, const std::string& what) {
  const double before = cpu_seconds_of_children();
  run_checked(command, what);
  return cpu_seconds_of_children() - before;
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
    tmux = kov::bench::find_tmux();
    root = make_temp_directory("kov-startup-bench");
    socket_path = root / "kov-shell" / "kovd.sock";
    write_file(root / "scenario.json", R"({"sessions":[{"name":"build"},{"name":"web"}]})");

    const Env env = {
        {"XDG_RUNTIME_DIR", root.string()},
        {"KOVD_SCENARIO", (root / "scenario.json").string()},
        {"KOV_SOCKET", socket_path.string()},
        {"KOV_DAEMON_BIN", (bin / "kovd").string()},
    };
    start_daemon(bin / "kovd", socket_path, env);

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
