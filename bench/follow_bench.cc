// Following a big job's output: kov-tui against tmux. For each line count N (100,000, 1,000,000
// and 2,000,000, or the counts given as arguments) and each run, alternating:
//
// - kov-tui on a 120x40 pseudo-terminal against the stand-in daemon submits a job that prints
//   `seq 1 N` as soon as a start file appears, follows it with `:tail`, and once the tab follows
//   the file is made: the clock runs from there until the job's card says it is done (the daemon
//   reports the end after the last output, so every line has reached the tab by then);
// - the same job in the one pane of a private tmux server, seen through a tmux client on a 120x40
//   pseudo-terminal, timed until N, the last line, is on the screen.
//
// The screens are read as a terminal shows them: what each program writes to its terminal goes
// through a terminal emulator here. Per run it prints the wall time from the start file to the
// end as above, the CPU seconds spent from the start file until one second after the end
// showed (kov-tui: all its threads; tmux: server and client), and the resident memory before the
// start (idle), at its peak and at the end (for kov-tui also after Ctrl+L cleared the tab). Then,
// per N, the medians, the ratio kov-tui / tmux and the growth from 1,000,000 to 2,000,000 lines.
// Before the runs, each program's wake-ups a second at rest (its threads' context switches over 10
// seconds, kov-tui connected with nothing on its screen, tmux with an idle pane). Options: --runs R
// (default 2). The programs are taken from the directory of this benchmark (the build's bin/); tmux
// from PATH.

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/pty_program.h"
#include "bench/pty_screen.h"
#include "bench/sandbox.h"
#include "bench/tmux_server.h"
#include "common/error.h"
#include "common/error_report.h"
#include "common/process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kov::bench::mib;
using kov::bench::ProcessUsage;
using kov::bench::PtyProgram;
using kov::bench::PtyScreen;
using kov::bench::Sandbox;
using kov::bench::TmuxServer;
using kov::common::Error;

constexpr unsigned short kColumns = 120;
constexpr unsigned short kRows = 40;
constexpr auto kSettle = std::chrono::seconds(1);
constexpr auto kLastLineTimeout = std::chrono::minutes(15);
constexpr auto kIdle = std::chrono::seconds(10);

struct Run {
  double wall_seconds = 0;
  double cpu_seconds = 0;
  size_t idle_rss = 0;
  size_t peak_rss = 0;
  size_t final_rss = 0;
  size_t cleared_rss = 0;  // kov-tui: after Ctrl+L cleared the tab
};

// The job: waits for the start file, then prints the lines.
std::string job_line(const fs::path& start_file, long lines) {
  return fmt::format("while [ ! -e {} ]; do sleep 0.01; done; seq 1 {}", start_file.string(),
                     lines);
}

// Makes the start file and waits until `end_shown` returns, once the screen shows that the output
// is all there (see the top); the usage is sampled by `usage`.
template <class Shown, class Usage>
Run timed(const fs::path& start_file, Shown&& end_shown, Usage&& usage) {
  Run run;
  const ProcessUsage before = usage();
  run.idle_rss = before.rss_bytes;
  const auto started = Clock::now();
  kov::bench::write_file(start_file, "");
  end_shown();
  run.wall_seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::this_thread::sleep_for(kSettle);
  const ProcessUsage after = usage();
  run.cpu_seconds = after.cpu_seconds - before.cpu_seconds;
  run.peak_rss = after.peak_rss_bytes;
  run.final_rss = after.rss_bytes;
  return run;
}

Run run_kov_tui(const Sandbox& sandbox, long lines, int job_number) {
  const fs::path start_file = sandbox.root() / fmt::format("start-kov-{}", job_number);
  PtyScreen screen(kColumns, kRows);
  PtyProgram tui({(sandbox.bin() / "kov-tui").string()}, sandbox.env(), kColumns, kRows,
                 [&](std::string_view bytes) { screen.feed(bytes); });
  screen.wait_for("kovd:ok", std::chrono::seconds(30));
  const std::string job = fmt::format("J{}", job_number);
  tui.type(job_line(start_file, lines) + "\r");
  screen.wait_for("status: running", std::chrono::seconds(30));
  tui.type(":tail " + job + "\r");
  screen.wait_for("following stdout for " + job, std::chrono::seconds(30));
  // The subscription is sent with the tab; give the daemon a moment to take it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The end of the job shows on its card once all its output was taken.
  const Run run = timed(
      start_file, [&] { screen.wait_for("status: done", kLastLineTimeout); },
      [&] { return kov::bench::process_usage(tui.pid()); });
  // Clearing closes the tab, and its memory goes back to the system.
  Run cleared = run;
  tui.type("\x0c");  // Ctrl+L clears
  screen.wait_for("Structured command records appear here", std::chrono::seconds(30));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  cleared.cleared_rss = kov::bench::process_usage(tui.pid()).rss_bytes;
  tui.type("\x04");  // Ctrl+D quits
  tui.wait_exit(std::chrono::seconds(10));
  return cleared;
}

Run run_tmux(const fs::path& tmux_path, const Sandbox& sandbox, long lines, int number) {
  const fs::path start_file = sandbox.root() / fmt::format("start-tmux-{}", number);
  const TmuxServer tmux(tmux_path, sandbox.env(),
                        fmt::format("follow-bench-{}-{}", ::getpid(), number),
                        job_line(start_file, lines) + "; exec sleep 3600", kColumns, kRows);
  const pid_t server_pid = tmux.server_pid();
  PtyScreen screen(kColumns, kRows);
  PtyProgram client(tmux.attach_argv(), sandbox.env(), kColumns, kRows,
                    [&](std::string_view bytes) { screen.feed(bytes); });
  tmux.wait_for_client();
  return timed(
      start_file, [&] { screen.wait_for_row(std::to_string(lines), kLastLineTimeout); },
      [&] {
        return kov::bench::process_usage(server_pid) + kov::bench::process_usage(client.pid());
      });
}

// Wake-ups a second of the processes `pids` left alone for kIdle.
double wakeups_per_second(const std::vector<pid_t>& pids) {
  auto count = [&] {
    std::uint64_t total = 0;
    for (pid_t pid : pids) total += kov::bench::context_switches(pid);
    return total;
  };
  const std::uint64_t before = count();
  std::this_thread::sleep_for(kIdle);
  return static_cast<double>(count() - before) / std::chrono::duration<double>(kIdle).count();
}

double kov_tui_idle_wakeups(const Sandbox& sandbox) {
  PtyScreen screen(kColumns, kRows);
  PtyProgram tui({(sandbox.bin() / "kov-tui").string()}, sandbox.env(), kColumns, kRows,
                 [&](std::string_view bytes) { screen.feed(bytes); });
  screen.wait_for("kovd:ok", std::chrono::seconds(30));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double rate = wakeups_per_second({tui.pid()});
  tui.type("\x04");
  tui.wait_exit(std::chrono::seconds(10));
  return rate;
}

double tmux_idle_wakeups(const fs::path& tmux_path, const Sandbox& sandbox) {
  const TmuxServer tmux(tmux_path, sandbox.env(), fmt::format("follow-bench-{}-idle", ::getpid()),
                        "exec sleep 3600", kColumns, kRows);
  const pid_t server_pid = tmux.server_pid();
  PtyProgram client(tmux.attach_argv(), sandbox.env(), kColumns, kRows);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  return wakeups_per_second({server_pid, client.pid()});
}

void print_run(const char* who, long lines, int run_number, const Run& r) {
  fmt::print(
      "  {:7} N={:>9} run {}: wall {:6.2f} s  cpu {:6.2f} s  rss idle {:6.1f} MiB  peak {:6.1f} "
      "MiB  final {:6.1f} MiB{}\n",
      who, lines, run_number, r.wall_seconds, r.cpu_seconds, mib(r.idle_rss), mib(r.peak_rss),
      mib(r.final_rss),
      r.cleared_rss ? fmt::format("  after Ctrl+L {:6.1f} MiB", mib(r.cleared_rss)) : "");
  std::fflush(stdout);
}

struct Medians {
  double wall = 0;
  double cpu = 0;
  double peak_above_idle = 0;
  double final_above_idle = 0;
};

Medians medians(const std::vector<Run>& runs) {
  std::vector<double> wall, cpu, peak, final;
  for (const Run& r : runs) {
    wall.push_back(r.wall_seconds);
    cpu.push_back(r.cpu_seconds);
    peak.push_back(mib(r.peak_rss) - mib(r.idle_rss));
    final.push_back(mib(r.final_rss) - mib(r.idle_rss));
  }
  return Medians{kov::bench::median(wall), kov::bench::median(cpu), kov::bench::median(peak),
                 kov::bench::median(final)};
}

}  // namespace

int main(int argc, char** argv) {
  kov::common::ignore_sigpipe();
  int runs = 2;
  std::vector<long> counts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::stoi(argv[++i]));
    } else {
      counts.push_back(std::stol(arg));
    }
  }
  if (counts.empty()) counts = {100'000, 1'000'000, 2'000'000};

  try {
    const Sandbox sandbox("kov-follow-bench");
    sandbox.start_daemon();
    const fs::path tmux_path = kov::bench::find_tmux();

    fmt::print(
        "follow_bench: seq 1 N followed on a {}x{} pseudo-terminal, kov-tui (:tail in a display "
        "tab) and tmux (one pane), {} runs each, alternating\n",
        kColumns, kRows, runs);
    fmt::print("at rest: kov-tui {:.1f} wake-ups a second, tmux (server and client) {:.1f}\n",
               kov_tui_idle_wakeups(sandbox), tmux_idle_wakeups(tmux_path, sandbox));
    std::fflush(stdout);
    std::map<long, std::pair<Medians, Medians>> results;
    int kov_jobs = 0;
    int tmux_servers = 0;
    for (long lines : counts) {
      std::vector<Run> kov_runs, tmux_runs;
      for (int r = 1; r <= runs; ++r) {
        kov_runs.push_back(run_kov_tui(sandbox, lines, ++kov_jobs));
        print_run("kov-tui", lines, r, kov_runs.back());
        tmux_runs.push_back(run_tmux(tmux_path, sandbox, lines, ++tmux_servers));
        print_run("tmux", lines, r, tmux_runs.back());
      }
      results[lines] = {medians(kov_runs), medians(tmux_runs)};
    }

    fmt::print("medians (memory above idle)\n");
    for (const auto& [lines, m] : results) {
      const auto& [kov, tmux] = m;
      fmt::print(
          "  N={:>9}: kov-tui cpu {:6.2f} s, wall {:6.2f} s, peak +{:.1f} MiB, final +{:.1f} MiB | "
          "tmux cpu {:6.2f} s, wall {:6.2f} s, peak +{:.1f} MiB, final +{:.1f} MiB | ratio cpu "
          "{:.2f}x, wall {:.2f}x\n",
          lines, kov.cpu, kov.wall, kov.peak_above_idle, kov.final_above_idle, tmux.cpu, tmux.wall,
          tmux.peak_above_idle, tmux.final_above_idle, kov.cpu / tmux.cpu, kov.wall / tmux.wall);
    }
    if (results.count(1'000'000) && results.count(2'000'000)) {
      const auto& one = results[1'000'000];
      const auto& two = results[2'000'000];
      fmt::print(
          "growth 1,000,000 -> 2,000,000 lines: kov-tui cpu {:.2f}x, wall {:.2f}x | tmux cpu "
          "{:.2f}x, wall {:.2f}x\n",
          two.first.cpu / one.first.cpu, two.first.wall / one.first.wall,
          two.second.cpu / one.second.cpu, two.second.wall / one.second.wall);
    }
  } catch (const Error& error) {
    return kov::common::report_error(error);
  }
  return 0;
}
