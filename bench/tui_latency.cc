// Key-to-screen latency of kov-tui: starts the stand-in daemon and kov-tui on a pseudo-terminal of
// 120x40, types 1,000 single keys at its terminal ("x" into the empty input, then Backspace to
// take it back, so that every key changes the screen) and measures, for each, the time from
// writing the key to the moment the terminal shows it: what kov-tui writes is read at once and
// goes through a terminal emulator here, as a user's terminal would show it. Prints the median
// and the 99th percentile: first with nothing else happening, then while a job floods a display
// tab that follows it (10,000 lines, then 10 ms, again and again), the keys 5 ms apart so that
// they meet the flood at every point; it also prints the CPU kov-tui used meanwhile. The programs
// are taken from the directory of this benchmark (the build's bin/).

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/pty_program.h"
#include "bench/pty_screen.h"
#include "bench/sandbox.h"
#include "common/error.h"
#include "common/error_report.h"
#include "common/process.h"

namespace {

using Clock = std::chrono::steady_clock;
using kov::bench::percentile;
using kov::bench::PtyProgram;
using kov::bench::PtyScreen;
using kov::bench::Sandbox;
using kov::common::Error;

constexpr int kKeys = 1000;
constexpr unsigned short kColumns = 120;
constexpr unsigned short kRows = 40;
constexpr auto kShowTimeout = std::chrono::seconds(30);

// Types `line` into the input and submits it.
void submit(PtyProgram& tui, const std::string& line) {
  tui.type(line + "\r");
}

// Milliseconds from each key to the screen that shows it: "x" typed into the empty input, then
// taken back with Backspace; `pause` between the keys.
std::vector<double> time_keys(PtyProgram& tui, PtyScreen& screen, int count,
                              std::chrono::milliseconds pause = {}) {
  std::vector<double> samples;
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_for(pause);
    const bool typing = i % 2 == 0;
    const auto sent = Clock::now();
    tui.type(typing ? "x" : "\x7f");
    screen.wait_until(
        [&](const std::string& text) {
          return (text.find("] > x") != std::string::npos) == typing;
        },
        kShowTimeout, typing ? "the typed x" : "the input without the x");
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
  }
  std::sort(samples.begin(), samples.end());
  return samples;
}

void print_latency(const char* while_what, const std::vector<double>& samples) {
  fmt::print("  {}: median {:.2f} ms, p99 {:.2f} ms (min {:.2f} ms, max {:.2f} ms)\n", while_what,
             percentile(samples, 0.5), percentile(samples, 0.99), samples.front(), samples.back());
  std::fflush(stdout);
}

}  // namespace

int main() {
  kov::common::ignore_sigpipe();
  try {
    const Sandbox sandbox("kov-tui-bench");
    sandbox.start_daemon();
    fmt::print(
        "tui_latency: {} single keys typed into kov-tui on a {}x{} pseudo-terminal, time from the "
        "key to the terminal showing it\n",
        kKeys, kColumns, kRows);

    PtyScreen screen(kColumns, kRows);
    PtyProgram tui({(sandbox.bin() / "kov-tui").string()}, sandbox.env(), kColumns, kRows,
                   [&](std::string_view bytes) { screen.feed(bytes); });
    screen.wait_for("kovd:ok", kShowTimeout);
    print_latency("nothing else happening", time_keys(tui, screen, kKeys));

    submit(tui, "while :; do seq 1 10000; sleep 0.01; done");
    screen.wait_for("status: running", kShowTimeout);
    submit(tui, ":tail J1");
    screen.wait_for("following stdout for J1", kShowTimeout);
    const kov::bench::ProcessUsage before = kov::bench::process_usage(tui.pid());
    const auto flood_started = Clock::now();
    print_latency("a job flooding the followed tab (keys 5 ms apart)",
                  time_keys(tui, screen, kKeys, std::chrono::milliseconds(5)));
    fmt::print("  (kov-tui used {:.2f} s of CPU in the {:.2f} s of the flood's keys)\n",
               kov::bench::process_usage(tui.pid()).cpu_seconds - before.cpu_seconds,
               std::chrono::duration<double>(Clock::now() - flood_started).count());
    submit(tui, ":kill J1");
  } catch (const Error& error) {
    return kov::common::report_error(error);
  }
  return 0;
}
