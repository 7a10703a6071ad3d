// A job that floods its screen in the foreground: kov-tui against tmux. For each case and each
// run, alternating:
//
// - kov-tui on a pseudo-terminal against the stand-in daemon, jobs in a pseudo-terminal
//   (`:pty on`), an interactive `sh` attached with `:fg`, types `cat FILE; printf ...` into it;
// - the same shell in the one pane of a private tmux server, seen through a tmux client on a
//   pseudo-terminal of the same size, types the same line.
//
// Cases: `text80` and `text200`, 20 MiB of text (lines of 40 to 120 characters, every fourth in an
// SGR colour) at 80x24 and 200x60; `seq200`, what `seq 1 1000000` prints (short lines) at 200x60;
// `lf240`, 5 MiB of bare line feeds at 240x60. Per run it prints
// the CPU seconds (kov-tui: all its threads; tmux: server and client) and the wall time from the
// typed line until the shell's prompt after the output is on the screen, the bytes the program
// wrote to its terminal meanwhile, its resident memory before and at its peak, and the latency
// of a key sent every 0.25 s while the output runs (kov-tui: Ctrl+Y, whose clipboard write is
// seen on the terminal; tmux: a key bound to a numbered message; tmux, while its terminal cannot
// keep up with a pane, draws nothing until the next key, so its figure is about one key
// period). Then the medians per case and the ratios kov-tui / tmux.
//
// Case `yes`: kov-tui at 80x24 with `yes` running in the attached shell for 60 s: resident memory
// every 5 s, the key latency meanwhile, and then the time from Ctrl+Z until the normal view is
// back on the screen. A kov-tui whose memory passes 4 GiB is stopped there.
//
// Case `emulator`: the parts alone, in this process: the terminal emulator fed the same bytes
// as the job's terminal gives them (line feeds as CR LF) in pieces of 4 KiB, in seconds per MiB
// at each case's screen size, and the foreground view of each size drawn into a frame and
// diffed against the last one, in microseconds and bytes per frame (each frame after 60 more
// lines of text).
//
// The screens are read as a terminal shows them: what each program writes goes through a
// terminal emulator here. Options: --runs R (default 3), --cases a,b,... (default all six),
// --yes-seconds S (default 60); `--cases emulator` for the parts alone. The programs are taken from
// the directory of this benchmark (the build's bin/); tmux from PATH. The machine's load average is
// printed at the start and the end.

#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/app_screen.h"
#include "bench/bench_support.h"
#include "bench/pty_program.h"
#include "bench/pty_screen.h"
#include "bench/sandbox.h"
#include "bench/tmux_server.h"
#include "common/error.h"
#include "common/error_report.h"
#include "common/process.h"
#include "tui/app/app.h"
#include "tui/emulator/terminal_emulator.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kov::bench::mib;
using kov::bench::percentile;
using kov::bench::ProcessUsage;
using kov::bench::PtyProgram;
using kov::bench::PtyScreen;
using kov::bench::Sandbox;
using kov::bench::TmuxServer;
using kov::common::Error;

constexpr auto kKeyPeriod = 250ms;
constexpr auto kSetUpTimeout = 30s;
constexpr auto kOutputTimeout = 15min;
constexpr auto kSettle = 300ms;
constexpr auto kDetachTimeout = 30s;
constexpr size_t kRssLimit = size_t{4} << 30;
constexpr const char* kPrompt = "READY> ";
constexpr const char* kShell = "env PS1='READY> ' sh";
constexpr const char* kDone = "DONE42";
// What each program writes when it answers the key (tmux: followed by the key's number and ".").
constexpr std::string_view kKovAnswer = "\x1b]52;";
constexpr std::string_view kTmuxAnswer = "KEYMARK";

struct Case {
  std::string name;
  unsigned short columns = 80;
  unsigned short rows = 24;
  fs::path file;
};

// What a program writes to its terminal, shown on a PtyScreen, with the bytes counted and the
// times at which the answers to keys appeared in them: each `answer` written is the next answer,
// or, when numbered, `answer` followed by the key's number and "." (the first time each number
// appears counts).
class CountedScreen {
 public:
  CountedScreen(unsigned short columns, unsigned short rows, std::string_view answer, bool numbered)
      : screen_(columns, rows), answer_(answer), numbered_(numbered) {}

  // For PtyProgram: counts what the program wrote, then shows it.
  void feed(std::string_view bytes) {
    const Clock::time_point now = Clock::now();
    {
      std::lock_guard lock(mutex_);
      bytes_ += bytes.size();
      std::string window = tail_;
      window.append(bytes);
      for (size_t at = window.find(answer_); at != std::string::npos;
           at = window.find(answer_, at + 1)) {
        if (!numbered_) {
          if (at + answer_.size() > tail_.size()) answers_.emplace(answers_.size() + 1, now);
          continue;
        }
        const size_t digits = at + answer_.size();
        const size_t dot = window.find('.', digits);
        if (dot == std::string::npos || dot == digits || dot - digits > 9) continue;
        answers_.emplace(std::stoul(window.substr(digits, dot - digits)), now);
      }
      const size_t keep = std::min(window.size(), answer_.size() + (numbered_ ? 10 : -1));
      tail_ = window.substr(window.size() - keep);
    }
    screen_.feed(bytes);
  }

  PtyScreen& screen() { return screen_; }
  // Counting starts again from here.
  void start_counting() {
    std::lock_guard lock(mutex_);
    bytes_ = 0;
    answers_.clear();
  }
  size_t bytes() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }
  // When the answer to each key (numbered from 1) was seen.
  std::map<size_t, Clock::time_point> answers() {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  PtyScreen screen_;
  std::mutex mutex_;
  std::string answer_;
  bool numbered_;
  std::string tail_;
  size_t bytes_ = 0;
  std::map<size_t, Clock::time_point> answers_;
};

// Looks at the screen every 10 ms until `shown` holds for it; false after `timeout`. While the
// output floods the terminal the screen is read only this often, not at each write, so that
// taking what the program writes keeps its pace.
bool poll_until(PtyScreen& screen, const PtyScreen::Shown& shown, Clock::duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (shown(screen.text())) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// The output is over: the marker the line prints after the file, and the prompt after it.
bool output_done(const std::string& screen) {
  const size_t done = screen.find(kDone);
  return done != std::string::npos && screen.find(kPrompt, done) != std::string::npos;
}

// The answer to `:pty on` (the line typed reads ":pty on").
bool pty_on(const std::string& screen) {
  for (size_t at = screen.find("pty on"); at != std::string::npos;
       at = screen.find("pty on", at + 1)) {
    if (at == 0 || screen[at - 1] != ':') return true;
  }
  return false;
}

// Types `key` every kKeyPeriod until stopped; remembers when.
class KeySender {
 public:
  KeySender(PtyProgram& program, std::string key)
      : thread_([this, &program, key = std::move(key)] {
          while (!stop_) {
            {
              std::lock_guard lock(mutex_);
              sent_.push_back(Clock::now());
            }
            program.type(key);
            std::unique_lock lock(mutex_);
            stopped_.wait_for(lock, kKeyPeriod, [&] { return stop_.load(); });
          }
        }) {}
  ~KeySender() { stop(); }

  std::vector<Clock::time_point> stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stopped_.notify_all();
    if (thread_.joinable()) thread_.join();
    return sent_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable stopped_;
  std::atomic<bool> stop_ = false;
  std::vector<Clock::time_point> sent_;
  std::thread thread_;
};

struct Latency {
  std::vector<double> seconds;  // per key: answer - sent; for a key never answered, end - sent
  int unanswered = 0;
};

Latency latency(const std::vector<Clock::time_point>& sent,
                const std::map<size_t, Clock::time_point>& answers, Clock::time_point end) {
  Latency l;
  for (size_t i = 0; i < sent.size(); ++i) {
    const auto answer = answers.find(i + 1);
    if (answer != answers.end()) {
      l.seconds.push_back(std::chrono::duration<double>(answer->second - sent[i]).count());
    } else {
      l.seconds.push_back(std::chrono::duration<double>(end - sent[i]).count());
      ++l.unanswered;
    }
  }
  return l;
}

struct Run {
  double wall = 0;
  double cpu = 0;
  size_t bytes = 0;
  size_t idle_rss = 0;
  size_t peak_rss = 0;
  Latency keys;
  bool finished = true;
};

std::string cat_line(const fs::path& file) {
  return fmt::format("cat {}; printf 'DONE%s\\n' 42\r", file.string());
}

// Types the line, sends keys while the output runs, and measures until the prompt is back.
template <class Usage>
Run measure(PtyProgram& program, CountedScreen& screen, const fs::path& file,
            const std::string& key, Usage&& usage) {
  Run run;
  const ProcessUsage before = usage();
  run.idle_rss = before.rss_bytes;
  screen.start_counting();
  const Clock::time_point started = Clock::now();
  program.type(cat_line(file));
  KeySender keys(program, key);
  run.finished = poll_until(screen.screen(), output_done, kOutputTimeout);
  const Clock::time_point ended = Clock::now();
  run.wall = std::chrono::duration<double>(ended - started).count();
  const std::vector<Clock::time_point> sent = keys.stop();
  std::this_thread::sleep_for(kSettle);
  const ProcessUsage after = usage();
  run.cpu = after.cpu_seconds - before.cpu_seconds;
  run.peak_rss = after.peak_rss_bytes;
  run.bytes = screen.bytes();
  run.keys = latency(sent, screen.answers(), Clock::now());
  return run;
}

// kov-tui with an interactive shell attached in the foreground; `job` is the job's number.
struct KovTui {
  KovTui(const Sandbox& sandbox, const Case& c, int job)
      : counted(c.columns, c.rows, kKovAnswer, false),
        program({(sandbox.bin() / "kov-tui").string()}, sandbox.env(), c.columns, c.rows,
                [this](std::string_view bytes) { counted.feed(bytes); }),
        job_id(fmt::format("J{}", job)) {
    PtyScreen& screen = counted.screen();
    // Typed keys count once the first frame is drawn (the terminal is raw then). The status row
    // is too narrow at 80 columns to show the link: ask until the daemon answers.
    screen.wait_for("[⚡ JOB] >", kSetUpTimeout);
    const Clock::time_point deadline = Clock::now() + kSetUpTimeout;
    while (!screen.try_wait_until(pty_on, 2s)) {
      if (Clock::now() > deadline) throw Error("the daemon did not answer `:pty on` in 30 s");
      program.type(":pty on\r");
    }
    program.type(std::string(kShell) + "\r");
    screen.wait_for("[" + job_id + "]", kSetUpTimeout);
    program.type(":fg " + job_id + "\r");
    screen.wait_for(" FG " + job_id + " · CONTROL ", kSetUpTimeout);
    screen.wait_for(kPrompt, kSetUpTimeout);
  }
  // Ends the shell, which ends the attachment, then quits.
  void quit() {
    program.type("exit\r");
    counted.screen().try_wait_until(
        [&](const std::string& s) { return s.find(" FG " + job_id) == std::string::npos; },
        kSetUpTimeout);
    program.type("\x04");
    program.wait_exit(10s);
  }

  CountedScreen counted;
  PtyProgram program;
  std::string job_id;
};

Run run_kov_tui(const Sandbox& sandbox, const Case& c, int job) {
  KovTui tui(sandbox, c, job);
  const Run run = measure(tui.program, tui.counted, c.file, "\x19",
                          [&] { return kov::bench::process_usage(tui.program.pid()); });
  if (run.finished) tui.quit();
  return run;
}

Run run_tmux(const fs::path& tmux_path, const Sandbox& sandbox, const Case& c, int number) {
  // Ctrl+Y shows its number in a message (one more than the count of the keys before it), then
  // counts itself in a user option.
  const std::vector<std::vector<std::string>> options = {
      {"set-option", "-g", "@keys", "0"},
      {"set-option", "-g", "display-time", "100"},
      {"bind-key", "-n", "C-y", "display-message", "KEYMARK#{e|+:#{@keys},1}.", "\\;", "set-option",
       "-gF", "@keys", "#{e|+:#{@keys},1}"},
  };
  const TmuxServer tmux(tmux_path, sandbox.env(), fmt::format("fg-bench-{}-{}", ::getpid(), number),
                        kShell, c.columns, c.rows, options);
  const pid_t server_pid = tmux.server_pid();
  CountedScreen counted(c.columns, c.rows, kTmuxAnswer, true);
  PtyProgram client(tmux.attach_argv(), sandbox.env(), c.columns, c.rows,
                    [&](std::string_view bytes) { counted.feed(bytes); });
  tmux.wait_for_client();
  counted.screen().wait_for(kPrompt, kSetUpTimeout);
  return measure(client, counted, c.file, "\x19", [&] {
    return kov::bench::process_usage(server_pid) + kov::bench::process_usage(client.pid());
  });
}

void print_run(const char* who, const Case& c, int number, const Run& r) {
  fmt::print(
      "  {:7} {:7} run {}: cpu {:6.2f} s  wall {:6.2f} s{}  written {:7.2f} MB  rss idle {:5.1f} "
      "MiB peak {:6.1f} MiB  key p50 {:6.1f} ms p99 {:7.1f} ms max {:7.1f} ms ({} keys, {} "
      "unanswered)\n",
      who, c.name, number, r.cpu, r.wall, r.finished ? "" : " (timed out)",
      static_cast<double>(r.bytes) / 1e6, mib(r.idle_rss), mib(r.peak_rss),
      percentile(r.keys.seconds, 0.5) * 1e3, percentile(r.keys.seconds, 0.99) * 1e3,
      percentile(r.keys.seconds, 1.0) * 1e3, r.keys.seconds.size(), r.keys.unanswered);
  std::fflush(stdout);
}

struct Medians {
  double cpu = 0;
  double wall = 0;
  double bytes = 0;
  double peak = 0;
  double key_p99 = 0;
};

Medians medians(const std::vector<Run>& runs) {
  std::vector<double> cpu, wall, bytes, peak, p99;
  for (const Run& r : runs) {
    cpu.push_back(r.cpu);
    wall.push_back(r.wall);
    bytes.push_back(static_cast<double>(r.bytes));
    peak.push_back(mib(r.peak_rss));
    p99.push_back(percentile(r.keys.seconds, 0.99));
  }
  return Medians{kov::bench::median(cpu), kov::bench::median(wall), kov::bench::median(bytes),
                 kov::bench::median(peak), kov::bench::median(p99)};
}

// `yes` in the attached shell for `seconds`, then Ctrl+Z.
void run_yes(const Sandbox& sandbox, int job, int seconds) {
  const Case c{"yes", 80, 24, {}};
  KovTui tui(sandbox, c, job);
  const pid_t pid = tui.program.pid();
  const size_t idle = kov::bench::process_usage(pid).rss_bytes;
  fmt::print("  yes at 80x24: rss idle {:.1f} MiB; every 5 s:", mib(idle));
  std::fflush(stdout);
  tui.counted.start_counting();
  const ProcessUsage before = kov::bench::process_usage(pid);
  const Clock::time_point started = Clock::now();
  tui.program.type("yes\r");
  KeySender keys(tui.program, "\x19");
  size_t highest = idle;
  bool stopped = false;
  for (int t = 5; t <= seconds; t += 5) {
    std::this_thread::sleep_until(started + std::chrono::seconds(t));
    const size_t rss = kov::bench::process_usage(pid).rss_bytes;
    highest = std::max(highest, rss);
    fmt::print(" {:.1f}", mib(rss));
    std::fflush(stdout);
    if (rss > kRssLimit) {
      stopped = true;
      break;
    }
  }
  const std::vector<Clock::time_point> sent = keys.stop();
  const Clock::time_point keys_ended = Clock::now();
  const ProcessUsage after = kov::bench::process_usage(pid);
  const Latency l = latency(sent, tui.counted.answers(), keys_ended);
  fmt::print(
      " MiB\n  yes: highest {:.1f} MiB above idle{}; cpu {:.1f} s over {:.0f} s; key p50 {:.1f} ms "
      "p99 {:.1f} ms max {:.1f} ms ({} keys, {} unanswered)\n",
      mib(highest - idle), stopped ? " (stopped: past the limit)" : "",
      after.cpu_seconds - before.cpu_seconds,
      std::chrono::duration<double>(keys_ended - started).count(), percentile(l.seconds, 0.5) * 1e3,
      percentile(l.seconds, 0.99) * 1e3, percentile(l.seconds, 1.0) * 1e3, l.seconds.size(),
      l.unanswered);
  std::fflush(stdout);
  if (stopped) {
    ::kill(pid, SIGKILL);
    return;
  }
  const Clock::time_point detach = Clock::now();
  tui.program.type("\x1a");  // Ctrl+Z detaches
  const bool back = poll_until(
      tui.counted.screen(),
      [&](const std::string& s) {
        return s.find(" FG " + tui.job_id) == std::string::npos &&
               s.find("[⚡ JOB] >") != std::string::npos;
      },
      kDetachTimeout);
  const double took = std::chrono::duration<double>(Clock::now() - detach).count();
  if (back) {
    fmt::print("  yes: Ctrl+Z detached in {:.0f} ms\n", took * 1e3);
  } else {
    fmt::print("  yes: Ctrl+Z did not detach in {:.0f} s\n", took);
  }
  std::fflush(stdout);
  if (back) {
    tui.program.type(":kill " + tui.job_id + "\r");
    std::this_thread::sleep_for(500ms);
    tui.program.type("\x04");
    tui.program.wait_exit(10s);
  } else {
    ::kill(pid, SIGKILL);
  }
}

// 20 MiB of text: lines of 40 to 120 characters, every fourth in an SGR colour.
std::string text_file_contents() {
  std::string out;
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  static constexpr std::string_view kWords[] = {
      "alpha",  "bravo",  "charlie", "delta", "echo",    "foxtrot",  "golf",     "hotel",
      "india",  "juliet", "kilo",    "lima",  "mike",    "november", "oscar",    "papa",
      "quebec", "romeo",  "sierra",  "tango", "uniform", "victor",   "whiskey",  "xray",
      "yankee", "zulu",   "0123",    "{x}",   "a=b;",    "--flag",   "/usr/lib", "(42)"};
  const size_t total = size_t{20} << 20;
  for (size_t line = 0; out.size() < total; ++line) {
    const size_t length = 40 + next() % 81;
    std::string text;
    while (text.size() < length) {
      if (!text.empty()) text += ' ';
      text += kWords[next() % std::size(kWords)];
    }
    text.resize(length);
    if (line % 4 == 3) {
      out += fmt::format("\x1b[{}m{}\x1b[0m\n", 31 + next() % 6, text);
    } else {
      out += text + '\n';
    }
  }
  return out;
}

// What the job's terminal gives for `bytes`: each line feed as CR LF.
std::string as_terminal_output(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The emulator fed `bytes` in pieces of 4 KiB on a screen of `rows` x `columns`.
double feed_seconds(std::string_view bytes, unsigned short rows, unsigned short columns) {
  kov::tui::TerminalEmulator emulator(rows, columns);
  const Clock::time_point start = Clock::now();
  for (size_t at = 0; at < bytes.size(); at += 4096) emulator.feed(bytes.substr(at, 4096));
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct FrameCost {
  double microseconds = 0;
  double bytes = 0;
};

// The foreground view of a `columns` x `rows` terminal, drawn and diffed each 60 lines of `text`.
FrameCost foreground_frames(std::string_view text, unsigned short columns, unsigned short rows) {
  kov::tui::App app = kov::tui::make_app();
  app.terminal_width = columns;
  app.terminal_height = rows;
  app.foreground.emplace(kov::tui::ForegroundAttachment{
      std::nullopt, kov::tui::TerminalEmulator(rows - 3, columns - 2), "J1"});
  kov::bench::AppScreen screen(columns, rows);
  constexpr int kFrames = 500;
  double seconds = 0;
  size_t bytes = 0;
  size_t at = 0;
  for (int i = 0; i < kFrames; ++i) {
    for (int line = 0; line < 60; ++line) {
      const size_t end = text.find('\n', at) + 1;
      app.foreground->screen.feed(text.substr(at, end - at));
      at = end < text.size() ? end : 0;
    }
    const Clock::time_point start = Clock::now();
    const size_t written = screen.frame(app);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    bytes += written;
  }
  return FrameCost{seconds * 1e6 / kFrames, static_cast<double>(bytes) / kFrames};
}

void run_emulator(const std::string& text, const std::string& feeds, int runs) {
  const std::string text_output = as_terminal_output(text);
  const std::string feed_output = as_terminal_output(feeds);
  struct Size {
    unsigned short columns, rows;
  };
  for (const Size size : {Size{80, 24}, Size{200, 60}, Size{240, 60}}) {
    const unsigned short rows = size.rows - 3;
    const unsigned short columns = size.columns - 2;
    std::vector<double> text_times, feed_times, frame_times, frame_bytes;
    for (int r = 0; r < runs; ++r) {
      text_times.push_back(feed_seconds(text_output, rows, columns) / mib(text.size()));
      feed_times.push_back(feed_seconds(feed_output, rows, columns) / mib(feeds.size()));
      const FrameCost frame = foreground_frames(text_output, size.columns, size.rows);
      frame_times.push_back(frame.microseconds);
      frame_bytes.push_back(frame.bytes);
    }
    fmt::print(
        "  emulator {}x{} (screen {}x{}): text {:.3f} s/MiB, line feeds {:.3f} s/MiB; "
        "foreground frame {:.0f} us, {:.0f} bytes (medians of {})\n",
        size.columns, size.rows, columns, rows, kov::bench::median(text_times),
        kov::bench::median(feed_times), kov::bench::median(frame_times),
        kov::bench::median(frame_bytes), runs);
    std::fflush(stdout);
  }
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return fmt::format("{} {} {}", one, five, fifteen);
}

}  // namespace

int main(int argc, char** argv) {
  kov::common::ignore_sigpipe();
  int runs = 3;
  int yes_seconds = 60;
  std::vector<std::string> wanted = {"text80", "text200", "seq200", "lf240", "yes", "emulator"};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::stoi(argv[++i]));
    } else if (arg == "--yes-seconds" && i + 1 < argc) {
      yes_seconds = std::max(5, std::stoi(argv[++i]));
    } else if (arg == "--cases" && i + 1 < argc) {
      wanted.clear();
      std::stringstream list(argv[++i]);
      for (std::string name; std::getline(list, name, ',');) wanted.push_back(name);
    } else {
      fmt::print(stderr,
                 "usage: fg_bench [--runs R] [--cases text80,text200,seq200,lf240,yes,emulator] "
                 "[--yes-seconds S]\n");
      return 2;
    }
  }
  auto want = [&](const std::string& name) {
    return std::find(wanted.begin(), wanted.end(), name) != wanted.end();
  };

  try {
    const Sandbox sandbox("kov-fg-bench");
    const std::string text_contents = text_file_contents();
    const std::string feeds_contents(size_t{5} << 20, '\n');
    const fs::path text = sandbox.root() / "text";
    kov::bench::write_file(text, text_contents);
    const fs::path feeds = sandbox.root() / "feeds";
    kov::bench::write_file(feeds, feeds_contents);
    std::string numbers_contents;
    for (int n = 1; n <= 1'000'000; ++n) numbers_contents += std::to_string(n) + "\n";
    const fs::path numbers = sandbox.root() / "numbers";
    kov::bench::write_file(numbers, numbers_contents);
    std::vector<Case> cases;
    if (want("text80")) cases.push_back({"text80", 80, 24, text});
    if (want("text200")) cases.push_back({"text200", 200, 60, text});
    if (want("seq200")) cases.push_back({"seq200", 200, 60, numbers});
    if (want("lf240")) cases.push_back({"lf240", 240, 60, feeds});

    sandbox.start_daemon();
    const fs::path tmux_path = kov::bench::find_tmux();
    fmt::print(
        "fg_bench: an interactive sh in the foreground, kov-tui (:pty on, :fg) and tmux (one "
        "pane), {} runs each, alternating; load average {}\n",
        runs, load_average());
    std::fflush(stdout);
    int jobs = 0;
    int servers = 0;
    std::vector<std::pair<std::string, std::pair<Medians, Medians>>> results;
    for (const Case& c : cases) {
      std::vector<Run> kov_runs, tmux_runs;
      for (int r = 1; r <= runs; ++r) {
        kov_runs.push_back(run_kov_tui(sandbox, c, ++jobs));
        print_run("kov-tui", c, r, kov_runs.back());
        tmux_runs.push_back(run_tmux(tmux_path, sandbox, c, ++servers));
        print_run("tmux", c, r, tmux_runs.back());
      }
      results.push_back({c.name, {medians(kov_runs), medians(tmux_runs)}});
    }
    if (!results.empty()) fmt::print("medians\n");
    for (const auto& [name, m] : results) {
      const auto& [kov, tmux] = m;
      fmt::print(
          "  {:7}: kov-tui cpu {:6.2f} s wall {:6.2f} s written {:7.2f} MB peak {:6.1f} MiB key "
          "p99 {:7.1f} ms | tmux cpu {:6.2f} s wall {:6.2f} s written {:6.2f} MB peak {:6.1f} MiB "
          "key p99 {:6.1f} ms | ratio cpu {:.2f}x, wall {:.2f}x, written {:.1f}x\n",
          name, kov.cpu, kov.wall, kov.bytes / 1e6, kov.peak, kov.key_p99 * 1e3, tmux.cpu,
          tmux.wall, tmux.bytes / 1e6, tmux.peak, tmux.key_p99 * 1e3, kov.cpu / tmux.cpu,
          kov.wall / tmux.wall, kov.bytes / tmux.bytes);
    }
    std::fflush(stdout);
    if (want("yes")) run_yes(sandbox, ++jobs, yes_seconds);
    if (want("emulator")) run_emulator(text_contents, feeds_contents, runs);
    fmt::print("load average at the end {}\n", load_average());
  } catch (const Error& error) {
    return kov::common::report_error(error);
  }
  return 0;
}
