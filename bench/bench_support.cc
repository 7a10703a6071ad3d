#include "bench/bench_support.h"

#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "common/error.h"
#include "common/os_error.h"

namespace kov::bench {

namespace fs = std::filesystem;

fs::path make_temp_directory(std::string_view prefix) {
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

void run_checked(const common::Command& command, const std::string& what) {
  const common::ExitStatus status = common::run_and_wait(command);
  if (!status.success()) {
    throw common::Error(fmt::format("{} failed: {}", what, common::describe_exit_status(status)));
  }
}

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

void stop_daemon(const fs::path& socket_path) {
  std::ifstream pid_file(socket_path.string() + ".pid");
  pid_t pid = 0;
  if (pid_file >> pid && pid > 0) ::kill(pid, SIGTERM);
}

}  // namespace kov::bench
