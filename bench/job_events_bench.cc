// Job events in kov-tui at real sizes: 20,000 jobs created, 20,000 state changes over them and
// 20,000 removals (oldest first), each event handled by the App and, as the run loop does, followed
// by a frame drawn and diffed against the last one. A key typed every 100 events shows how long
// keys wait. Prints wall and CPU seconds per road and the slowest event with its frame.

#include <fmt/format.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "tui/app/app.h"
#include "tui/term/buffer.h"
#include "tui/term/diff_writer.h"
#include "tui/term/frame.h"
#include "tui/view/draw_ui.h"

using namespace kov::tui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kJobs = 20'000;
constexpr int kKeyEvery = 100;
constexpr std::uint16_t kWidth = 160;
constexpr std::uint16_t kHeight = 50;

double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The run loop's work for one event: hand it to the App, then draw and diff a frame.
class Loop {
 public:
  Loop() : current_(area()), previous_(area()) {
    app.terminal_width = kWidth;
    app.terminal_height = kHeight;
    handle(app_event::Resize{kWidth, kHeight});
  }

  // The seconds the event and its frame took.
  double handle(AppEvent event, bool draw = true) {
    const auto start = Clock::now();
    handle_app_event(app, std::move(event));
    if (draw) {
      current_.reset();
      kov::tui::term::Frame frame(current_);
      draw_ui(frame, app);
      out_.clear();
      kov::tui::term::write_diff(previous_, current_, out_);
      std::swap(current_, previous_);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  App app = make_app();

 private:
  static kov::tui::term::Rect area() { return {0, 0, kWidth, kHeight}; }
  kov::tui::term::Buffer current_, previous_;
  std::string out_;
};

struct Figures {
  double wall = 0;
  double cpu = 0;
  double slowest_event = 0;  // with its frame
  double slowest_key = 0;    // a key typed meanwhile, with its frame
};

// Runs `count` events made by `make(i)`, with a key typed every kKeyEvery events.
Figures run(Loop& loop, int count, const std::function<AppEvent(int)>& make, bool draw) {
  Figures figures;
  const double cpu_start = cpu_seconds();
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    figures.slowest_event = std::max(figures.slowest_event, loop.handle(make(i), draw));
    if (i % kKeyEvery == 0) {
      const kov::tui::term::KeyEvent key{kov::tui::term::KeyCode::character(U'x')};
      figures.slowest_key = std::max(figures.slowest_key, loop.handle(app_event::Key{key}, draw));
    }
  }
  figures.wall = std::chrono::duration<double>(Clock::now() - start).count();
  figures.cpu = cpu_seconds() - cpu_start;
  return figures;
}

void print(const char* road, const Figures& f) {
  fmt::print("  {:<52} {:7.3f} s wall {:7.3f} s cpu   slowest event {:6.2f} ms, key {:6.2f} ms\n",
             road, f.wall, f.cpu, f.slowest_event * 1e3, f.slowest_key * 1e3);
}

std::string job_id(int i) {
  return "J" + std::to_string(i + 1);
}

AppEvent created(int i) {
  return app_event::DaemonEvent{
      kov::protocol::event::JobCreated{job_id(i), "sleep 30 # job " + job_id(i)}};
}

AppEvent state_changed(int i) {
  namespace js = kov::protocol::job_status;
  return app_event::DaemonEvent{
      kov::protocol::event::JobStateChanged{job_id(i), js::Running{}, js::Done{}}};
}

AppEvent removed(int i) {
  return app_event::DaemonEvent{kov::protocol::event::JobRemoved{job_id(i)}};
}

}  // namespace

int main() {
  fmt::print("job events over {} jobs, {}x{} terminal, sidebar shown, a key every {} events\n",
             kJobs, kWidth, kHeight, kKeyEvery);
  for (bool draw : {false, true}) {
    Loop loop;
    fmt::print("{}\n",
               draw ? "each event followed by a frame (draw + diff):" : "events handled only:");
    print("20,000 ticks with no jobs (baseline)",
          run(
              loop, kJobs, [](int) -> AppEvent { return app_event::Tick{}; }, draw));
    print("20,000 JobCreated", run(loop, kJobs, created, draw));
    print("20,000 JobStateChanged (Running -> Done)", run(loop, kJobs, state_changed, draw));
    print("20,000 JobRemoved, oldest first", run(loop, kJobs, removed, draw));
    if (!loop.app.jobs.empty() || loop.app.status_bar.jobs != 0) return 1;
  }
  return 0;
}
