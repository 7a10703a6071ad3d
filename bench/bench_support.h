#pragma once
// What the benchmarks that run our programs share: a private temporary directory, files written
// into it, children run to completion (and what they wrote), the CPU time of waited-for children,
// stopping a stand-in daemon by its pid file, and what a running process has used.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/process.h"

namespace kov::bench {

using Env = std::vector<std::pair<std::string, std::string>>;

// A new directory `prefix`-XXXXXX under the system's temporary directory, mode 0700.
std::filesystem::path make_temp_directory(std::string_view prefix);

// Writes `text` to `path`, replacing what was there.
void write_file(const std::filesystem::path& path, const std::string& text);

// Runs `command` and waits for it; a status other than success throws "{what} failed: {status}".
void run_checked(const common::Command& command, const std::string& what);
// The same, and returns what `command` wrote to its standard output.
std::string output_of(common::Command command, const std::string& what);

// User + system CPU seconds of all the children waited for so far (RUSAGE_CHILDREN).
double cpu_seconds_of_children();

// Runs `kovd start --socket {socket_path}` with `env` over ours; a failure throws
// "kovd start failed: {status}".
void start_daemon(const std::filesystem::path& kovd, const std::filesystem::path& socket_path,
                  const Env& env);

// The middle value once sorted (the upper one of the two middle values of an even count); the
// values must not be empty.
double median(std::vector<double> values);
// The value below which the share `p` (0 to 1) of the values lie, by nearest rank; 0 for none.
double percentile(std::vector<double> values, double p);

// Sends SIGTERM to the daemon whose pid stands in "{socket_path}.pid", when there is one.
void stop_daemon(const std::filesystem::path& socket_path);

// What a running process has used so far: user + system CPU seconds of all its threads, and its
// resident memory now and at its peak.
struct ProcessUsage {
  double cpu_seconds = 0;
  size_t rss_bytes = 0;
  size_t peak_rss_bytes = 0;
};
// Read from /proc; throws when the process is not there.
ProcessUsage process_usage(pid_t pid);
// Two processes' usage together, each figure added (the peak is the sum of the two peaks).
ProcessUsage operator+(const ProcessUsage& a, const ProcessUsage& b);

// `bytes` in MiB.
double mib(size_t bytes);

// How many times the threads of a running process were switched to so far (voluntary and
// forced context switches of all its threads): at rest, its wake-ups.
std::uint64_t context_switches(pid_t pid);

}  // namespace kov::bench
