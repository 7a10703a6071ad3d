// Stream benchmark: job output through `kov-client run` to /dev/null, for four workloads: the
// stand-in's own stream of 64-byte lines in 64 KiB chunks, the same stream of `yes` output (2-byte
// lines: every third byte on the wire is part of an escaped line feed; 1 GiB, the others 256 MiB),
// a job writing text without line feeds (arriving in pipe-sized chunks), and a job writing 19-byte
// lines as a build log does. The stand-in's stream is sent from frames made once, so the client
// has the next one whenever it reads; a job's output comes at the pace of the stand-in's pump.
// Prints the client's CPU time (user + system) per GiB of output and the wall-clock throughput,
// for each run and the median; for `yes` and the jobs also the ratio of the client's CPU to that
// of a bare relay, a loop in a child of this benchmark that reads as many bytes as the frames
// carry from a Unix socket, 256 KiB at a time, and writes them to /dev/null. The bare relay runs
// after each run of the client, twice: fed by a writer that is never behind (the yardstick), and
// fed at the pace the output reached the client (one 64 KiB piece at a time, at the client's
// median wall rate): a receiver woken for each piece pays the kernel's cost of a wake-up for each,
// as the client does when the daemon, not the client, sets the pace.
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
constexpr std::uint64_t kYesBytes = 1ull << 30;  // `yes` output
constexpr std::uint64_t kChunkBytes = 64 << 10;
constexpr int kRuns = 5;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

struct Sample {
  double cpu_seconds;
  double wall_seconds;
};

// CPU seconds of a bare relay: a child that reads `bytes` from a Unix socket, 256 KiB at a time,
// and writes them to /dev/null;
// fed at `pace` bytes per second in 64 KiB pieces, or as fast as it reads when `pace` is 0.
double bare_relay_cpu(std::uint64_t bytes, double pace = 0) {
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
    if (n < 0) throw kov::common::os_error_with_context("write to bare relay", errno);
    left -= static_cast<std::uint64_t>(n);
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw kov::common::Error("bare relay failed");
  }
  return cpu_seconds_of_children() - cpu_before;
}

// A stand-in daemon started for the benchmark: its socket and the environment that reaches it.
struct StandIn {
  fs::path socket;
  Env env;
};

// Starts a stand-in on `root`/kov-shell/`name`.sock, with the scenario given (JSON; none when
// empty).
StandIn start_stand_in(const fs::path& bin, const fs::path& root, const std::string& name,
                       const std::string& scenario) {
  StandIn daemon{root / "kov-shell" / (name + ".sock"), {}};
  daemon.env = {
      {"XDG_RUNTIME_DIR", root.string()},
      {"KOV_SOCKET", daemon.socket.string()},
      {"KOV_DAEMON_BIN", (bin / "kovd").string()},
  };
  if (!scenario.empty()) {
    const fs::path file = root / (name + ".json");
    write_file(file, scenario);
    daemon.env.emplace_back("KOVD_SCENARIO", file.string());
  }
  start_daemon(bin / "kovd", daemon.socket, daemon.env);
  return daemon;
}

std::string stream_scenario(std::uint64_t bytes, const std::string& line) {
  return fmt::format(R"({{"run":{{"stream":{{"bytes":{},"chunk":{},"line":"{}"}}}}}})", bytes,
                     kChunkBytes, line);
}

struct Workload {
  std::string what;
  const StandIn* daemon;
  std::string script;
  std::uint64_t bytes;  // output of the job or stream
  // Text bytes the frames carry, for the bare relay; 0: no relay rows.
  std::uint64_t wire_bytes;
};

void run_workload(const fs::path& bin, const fs::path& root, const Workload& workload) {
  std::vector<Sample> samples;
  std::vector<double> bare;
  std::vector<double> paced;
  for (int i = 0; i < kRuns; ++i) {
    kov::common::Command client{.program = (bin / "kov-client").string(),
                                .args = {"run", (root / workload.script).string()}};
    client.env_overrides = workload.daemon->env;
    client.out = kov::common::StdioMode::Null;
    const double cpu_before = cpu_seconds_of_children();
    const auto wall_start = Clock::now();
    run_checked(client, "kov-client run");
    const double wall = std::chrono::duration<double>(Clock::now() - wall_start).count();
    samples.push_back({cpu_seconds_of_children() - cpu_before, wall});
    if (workload.wire_bytes > 0) {
      bare.push_back(bare_relay_cpu(workload.wire_bytes));
      paced.push_back(bare_relay_cpu(workload.wire_bytes, workload.wire_bytes / wall));
    }
  }
  const double gib = workload.bytes / kGiB;
  const std::uint64_t mib = workload.bytes >> 20;
  fmt::print("stream_bench: {} MiB through `kov-client run` to /dev/null: {}\n", mib,
             workload.what);
  for (const Sample& s : samples) {
    fmt::print("  run: client CPU {:.3f} s/GiB, wall {:.0f} MiB/s\n", s.cpu_seconds / gib,
               mib / s.wall_seconds);
  }
  std::sort(samples.begin(), samples.end(),
            [](const Sample& a, const Sample& b) { return a.cpu_seconds < b.cpu_seconds; });
  const Sample& median = samples[samples.size() / 2];
  fmt::print("median: client CPU {:.3f} s/GiB (user + sys), wall {:.0f} MiB/s\n",
             median.cpu_seconds / gib, mib / median.wall_seconds);
  if (bare.empty()) return;
  const auto ratio = [&](double relay) {
    return relay > 0 ? fmt::format("{:.2f}", median.cpu_seconds / relay) : std::string("n/a");
  };
  const double bare_median = kov::bench::median(bare);
  fmt::print("bare relay: CPU {:.3f} s/GiB; ratio (client / bare relay): {}\n", bare_median / gib,
             ratio(bare_median));
  const double paced_median = kov::bench::median(paced);
  fmt::print(
      "bare relay at the client's pace: CPU {:.3f} s/GiB; ratio (client / paced relay): {}\n",
      paced_median / gib, ratio(paced_median));
}

}  // namespace

int main() {
  kov::common::ignore_sigpipe();
  fs::path root;
  std::vector<StandIn> daemons;
  const auto stop_all = [&] {
    for (const StandIn& daemon : daemons) stop_daemon(daemon.socket);
  };
  try {
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    root = make_temp_directory("kov-stream-bench");
    write_file(root / "stream.kov", "echo stream\n");
    // A job's output: text without line feeds, and 19-byte lines.
    write_file(root / "text.kov", fmt::format("head -c {} /dev/zero | tr '\\0' x\n", kStreamBytes));
    write_file(root / "lines.kov",
               fmt::format("yes 'y built 0123456789' | head -c {}\n", kStreamBytes));
    daemons.reserve(3);
    const StandIn& stream = daemons.emplace_back(start_stand_in(
        bin, root, "stream",
        stream_scenario(kStreamBytes,
                        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-\\n")));
    const StandIn& yes =
        daemons.emplace_back(start_stand_in(bin, root, "yes", stream_scenario(kYesBytes, "y\\n")));
    const StandIn& jobs = daemons.emplace_back(start_stand_in(bin, root, "jobs", ""));

    const std::vector<Workload> workloads = {
        {"stand-in stream, 64-byte lines in 64 KiB chunks", &stream, "stream.kov", kStreamBytes, 0},
        // 3 bytes on the wire for each 2-byte line.
        {"stand-in stream of `yes` output (2-byte lines) in 64 KiB chunks", &yes, "stream.kov",
         kYesBytes, kYesBytes / 2 * 3},
        {"job: text without line feeds", &jobs, "text.kov", kStreamBytes, kStreamBytes},
        // Every line feed arrives escaped: 20 bytes on the wire for each 19-byte line.
        {"job: 19-byte lines", &jobs, "lines.kov", kStreamBytes, kStreamBytes / 19 * 20},
    };
    for (const Workload& workload : workloads) run_workload(bin, root, workload);
  } catch (const kov::common::Error& error) {
    stop_all();
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
    return kov::common::report_error(error);
  }
  stop_all();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
