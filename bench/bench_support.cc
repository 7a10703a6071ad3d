/*
 * Runs child processes and measures what they and other live processes cost. Children started here
 * are waited for and their exit status checked in one place, which turns a failure into an
 * exception naming the step. Figures for running processes come from text files under /proc, and
 * the statistics work on their own sorted copies of the samples.
 */
#include "bench/bench_support.h"

#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "common/error.h"
#include "common/os_error.h"

namespace kov::bench {

namespace fs = std::filesystem;

fs::path make_temp_directory(std::string_view prefix) {
  // mkdtemp replaces the X's in place, so it needs a writable string, which afterwards holds the
  // real name.
  std::string dir_template =
      (fs::temp_directory_path() / fmt::format("{}-XXXXXX", prefix)).string();
  if (!mkdtemp(dir_template.data())) throw common::os_error_with_context("mkdtemp", errno);
  return dir_template;
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw common::Error(fmt::format("write {}", path.string()));
}

namespace {

void check_success(const common::ExitStatus& status, const std::string& what) {
  if (!status.success()) {
    throw common::Error(fmt::format("{} failed: {}", what, common::describe_exit_status(status)));
  }
}

}  // namespace

void run_checked(const common::Command& command, const std::string& what) {
  check_success(common::run_and_wait(command), what);
}

std::string output_of(common::Command command, const std::string& what) {
  command.out = common::StdioMode::Pipe;
  common::Child child = common::spawn(command);
  std::string out;
  char buffer[4096];
  // Drain the pipe to its end before waiting: a child blocked on a full pipe would never exit. A
  // read interrupted by a signal is retried.
  for (ssize_t n; (n = ::read(child.stdout_fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  check_success(child.wait(), what);
  return out;
}

// A child counts only once it has been waited for, so the cost of one step is the difference
// between calls before and after it.
double cpu_seconds_of_children() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void start_daemon(const fs::path& kovd, const fs::path& socket_path, const Env& env) {
  common::Command start{.program = kovd.string(),
                        .args = {"start", "--socket", socket_path.string()}};
  start.env_overrides = env;
  run_checked(start, "kovd start");
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Nearest rank counts from 1: for 10 values and p = 0.99, ceil(9.9) is 10, the largest. With p =
  // 0 the rank is 0, which the clamp raises to 1, the smallest.
  const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

void stop_daemon(const fs::path& socket_path) {
  std::ifstream pid_file(socket_path.string() + ".pid");
  pid_t pid = 0;
  // Without a readable pid nothing is sent. Zero and negative values are refused because kill
  // would take them as process groups.
  if (pid_file >> pid && pid > 0) ::kill(pid, SIGTERM);
}

ProcessUsage process_usage(pid_t pid) {
  const std::string dir = fmt::format("/proc/{}/", pid);
  std::ifstream stat_file(dir + "stat");
  std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
  // The fields after the command name in parentheses: state is the 3rd, utime the 14th, stime
  // the 15th, in clock ticks.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) throw common::Error(fmt::format("read {}stat", dir));
  // The search ran from the right since a command name may itself contain parentheses. Skipping ")
  // " makes the first field read number 3, matching the loop's start.
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stod(field);
  }
  ProcessUsage usage;
  usage.cpu_seconds = ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  std::ifstream status(dir + "status");
  std::string line;
  while (std::getline(status, line)) {
    auto kib = [&](std::string_view name) -> std::optional<size_t> {
      // Matches only at the start of the line. stoul then skips the blanks and stops at the unit,
      // so "2048 kB" gives 2097152 bytes.
      if (line.rfind(name, 0) != 0) return std::nullopt;
      return std::stoul(line.substr(name.size())) * 1024;
    };
    if (auto v = kib("VmRSS:")) usage.rss_bytes = *v;
    if (auto v = kib("VmHWM:")) usage.peak_rss_bytes = *v;
  }
  return usage;
}

ProcessUsage operator+(const ProcessUsage& a, const ProcessUsage& b) {
  return ProcessUsage{a.cpu_seconds + b.cpu_seconds, a.rss_bytes + b.rss_bytes,
                      a.peak_rss_bytes + b.peak_rss_bytes};
}

double mib(size_t bytes) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

std::uint64_t context_switches(pid_t pid) {
  std::uint64_t total = 0;
  for (const fs::directory_entry& task :
       fs::directory_iterator(fmt::format("/proc/{}/task", pid))) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      // This text occurs in both the voluntary and the nonvoluntary line, so each thread adds two
      // counts.
      if (line.find("ctxt_switches:") != std::string::npos) {
        total += std::stoull(line.substr(line.find(':') + 1));
      }
    }
  }
  return total;
}

}  // namespace kov::bench
