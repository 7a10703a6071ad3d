// Stream benchmark: 256 MiB of job output through `kov-client run` to /dev/null, for three
// workloads: the stand-in's own stream of 64 KiB chunks, a job writing text without line feeds
// (arriving in pipe-sized chunks), and a job writing 19-byte lines as a build log does (every line
// feed escaped on the wire). Prints the client's CPU time (user + system) per GiB streamed and the
// wall-clock throughput, for each run and the median; for the two jobs also the ratio of the
// client's CPU to that of a bare receiver, a loop in a child of this benchmark that reads as many
// bytes as the frames carry from a Unix socket and writes them to /dev/null. The bare receiver
// runs twice: fed as fast as it reads (the issue's yardstick), and fed at the pace the job's
// output reached the client (one 64 KiB piece at a time, at the client's median wall rate): a
// receiver woken for each piece pays the kernel's cost of a wake-up for each, as the client does
// when the daemon, not the client, sets the pace.
// The programs are taken from the directory of this benchmark (the build's bin/).

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
using kov::bench::cpu_seconds_of_children;
using kov::bench::Env;
using kov::bench::make_temp_directory;
using kov::bench::run_checked;
using kov::bench::start_daemon;
using kov::bench::stop_daemon;
using kov::bench::write_file;

constexpr std::uint64_t kStreamBytes = 256ull << 20;
constexpr std::uint64_t kChunkBytes = 64 << 10;
constexpr int kRuns = 5;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

struct Sample {
  double cpu_seconds;
  double wall_seconds;
};

// CPU seconds of a child that reads `bytes` from a Unix socket and writes them to /dev/null;
// fed at `pace` bytes per second in 64 KiB pieces, or as fast as it reads when `pace` is 0.
double bare_receiver_cpu(std::uint64_t bytes, double pace = 0) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    throw kov::common::os_error_with_context("socketpair", errno);
  }
  const double cpu_before = cpu_seconds_of_children();
  const pid_t pid = ::fork();
  if (pid < 0) throw kov::common::os_error_with_context("fork", errno);
  if (pid == 0) {
    ::close(fds[0]);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    static char buffer[256 << 10];
    for (;;) {
      const ssize_t n = ::read(fds[1], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ::_exit(n == 0 ? 0 : 1);
      if (::write(null, buffer, static_cast<size_t>(n)) != n) ::_exit(1);
    }
  }
  ::close(fds[1]);
  const std::string chunk(kChunkBytes, 'x');
  std::uint64_t left = bytes;
  const auto start = Clock::now();
  while (left > 0) {
    if (pace > 0) {
      const double due = static_cast<double>(bytes - left) / pace;
      std::this_thread::sleep_until(
          start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(due)));
    }
    const size_t size = static_cast<size_t>(std::min<std::uint64_t>(left, chunk.size()));
    const ssize_t n = ::write(fds[0], chunk.data(), size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw kov::common::os_error_with_context("write to bare receiver", errno);
    left -= static_cast<std::uint64_t>(n);
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw kov::common::Error("bare receiver failed");
  }
  return cpu_seconds_of_children() - cpu_before;
}

}  // namespace

int main() {
  kov::common::ignore_sigpipe();
  fs::path root;
  fs::path socket_path;
  fs::path jobs_socket_path;  // a daemon without the stream scenario, running real jobs
  try {
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    root = make_temp_directory("kov-stream-bench");
    socket_path = root / "kov-shell" / "kovd.sock";
    write_file(root / "scenario.json",
               fmt::format(R"({{"run":{{"stream":{{"bytes":{},"chunk":{}}}}}}})", kStreamBytes,
                           kChunkBytes));
    write_file(root / "stream.kov", "echo stream\n");
    // A job's output: text without line feeds, and 19-byte lines.
    write_file(root / "text.kov", fmt::format("head -c {} /dev/zero | tr '\\0' x\n", kStreamBytes));
    write_file(root / "lines.kov",
               fmt::format("yes 'y built 0123456789' | head -c {}\n", kStreamBytes));

    const Env env = {
        {"XDG_RUNTIME_DIR", root.string()},
        {"KOVD_SCENARIO", (root / "scenario.json").string()},
        {"KOV_SOCKET", socket_path.string()},
        {"KOV_DAEMON_BIN", (bin / "kovd").string()},
    };
    start_daemon(bin / "kovd", socket_path, env);
    jobs_socket_path = root / "kov-shell" / "jobs.sock";
    const Env jobs_env = {
        {"XDG_RUNTIME_DIR", root.string()},
        {"KOV_SOCKET", jobs_socket_path.string()},
        {"KOV_DAEMON_BIN", (bin / "kovd").string()},
    };
    start_daemon(bin / "kovd", jobs_socket_path, jobs_env);

    const double gib = kStreamBytes / kGiB;
    struct Workload {
      std::string script;
      std::string what;
      // Text bytes the frames carry; 0: the stand-in's stream, no bare receiver row; else a job.
      std::uint64_t wire_bytes;
    };
    const std::vector<Workload> workloads = {
        {"stream.kov", "stand-in stream, 64 KiB chunks", 0},
        {"text.kov", "job: text without line feeds", kStreamBytes},
        // Every line feed arrives escaped: 20 bytes on the wire for each 19-byte line.
        {"lines.kov", "job: 19-byte lines", kStreamBytes / 19 * 20},
    };
    for (const Workload& workload : workloads) {
      std::vector<Sample> samples;
      std::vector<double> bare;
      std::vector<double> paced;
      for (int i = 0; i < kRuns; ++i) {
        kov::common::Command client{.program = (bin / "kov-client").string(),
                                    .args = {"run", (root / workload.script).string()}};
        client.env_overrides = workload.wire_bytes > 0 ? jobs_env : env;
        client.out = kov::common::StdioMode::Null;
        const double cpu_before = cpu_seconds_of_children();
        const auto wall_start = Clock::now();
        run_checked(client, "kov-client run");
        const double wall = std::chrono::duration<double>(Clock::now() - wall_start).count();
        samples.push_back({cpu_seconds_of_children() - cpu_before, wall});
        if (workload.wire_bytes > 0) {
          bare.push_back(bare_receiver_cpu(workload.wire_bytes));
          paced.push_back(bare_receiver_cpu(workload.wire_bytes, workload.wire_bytes / wall));
        }
      }
      fmt::print("stream_bench: {} MiB through `kov-client run` to /dev/null: {}\n",
                 kStreamBytes >> 20, workload.what);
      for (const Sample& s : samples) {
        fmt::print("  run: client CPU {:.3f} s/GiB, wall {:.0f} MiB/s\n", s.cpu_seconds / gib,
                   (kStreamBytes >> 20) / s.wall_seconds);
      }
      std::sort(samples.begin(), samples.end(),
                [](const Sample& a, const Sample& b) { return a.cpu_seconds < b.cpu_seconds; });
      const Sample& median = samples[samples.size() / 2];
      fmt::print("median: client CPU {:.3f} s/GiB (user + sys), wall {:.0f} MiB/s\n",
                 median.cpu_seconds / gib, (kStreamBytes >> 20) / median.wall_seconds);
      if (!bare.empty()) {
        const double bare_median = kov::bench::median(bare);
        fmt::print("bare receiver: CPU {:.3f} s/GiB; ratio (client / bare): {}\n",
                   bare_median / gib,
                   bare_median > 0 ? fmt::format("{:.2f}", median.cpu_seconds / bare_median)
                                   : std::string("n/a"));
        const double paced_median = kov::bench::median(paced);
        fmt::print(
            "bare receiver at the job's pace: CPU {:.3f} s/GiB; ratio (client / paced bare): {}\n",
            paced_median / gib,
            paced_median > 0 ? fmt::format("{:.2f}", median.cpu_seconds / paced_median)
                             : std::string("n/a"));
      }
    }
  } catch (const kov::common::Error& error) {
    if (!socket_path.empty()) stop_daemon(socket_path);
    if (!jobs_socket_path.empty()) stop_daemon(jobs_socket_path);
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
    return kov::common::report_error(error);
  }
  stop_daemon(socket_path);
  stop_daemon(jobs_socket_path);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
