// Frame drawing and diffing: the time to draw a full 200x60 frame whose paragraph holds a
// 100,000-line text and diff it against the last frame, and the bytes written for a one-cell
// change. Also the ANSI conversion of that text, whole and for the first screen only. Then
// kov-tui's whole 120x40 screen with one big display tab: a tab whose one line is 2 MB (as a
// snapshot and followed) and a followed tab of 16 MiB, the first frame after the content came and
// the frames after it, and a followed tab that gets 64 KiB of output before each frame.

#include <fmt/format.h>

#include <chrono>
#include <string>
#include <tuple>
#include <utility>

#include "bench/app_screen.h"
#include "tui/app/app.h"
#include "tui/app/tabs/display_tabs.h"
#include "tui/term/ansi_text.h"
#include "tui/term/buffer.h"
#include "tui/term/diff_writer.h"
#include "tui/term/layout.h"
#include "tui/term/widgets.h"

using namespace kov::tui::term;
namespace tui = kov::tui;
using Clock = std::chrono::steady_clock;

namespace {

std::string job_output(int lines, int variant) {
  std::string out;
  for (int i = 0; i < lines; ++i) {
    out += fmt::format(
        "\x1b[32m{:6}\x1b[0m  build step {} of the job: \x1b[1mcompiling\x1b[0m "
        "module_{}.cc with\tflags -O2 -Wall ({})\n",
        i, i + variant, i % 97, variant);
  }
  return out;
}

void draw(Buffer& b, const Paragraph& body) {
  Rect area = b.area();
  auto rows = split(area, Direction::Vertical,
                    {Constraint::Length(1), Constraint::Min(3), Constraint::Length(1)});
  b.set_string(0, rows[0].y, " kov · session:main · JOB ", fg_bg(Color::Black, Color::White));
  Block block{fg(Color::Cyan), Line(" Display "), std::nullopt};
  render(block, rows[1], b);
  render(body, block_inner(rows[1]), b);
  b.set_string(0, rows[2].y, "JOB: Enter submit  •  Tab complete",
               fg_bg(Color::DarkGray, Color::Black));
}

double ms_since(Clock::time_point start, int iterations) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / iterations;
}

// Milliseconds for one frame of `app` on `screen`.
double frame_ms(kov::bench::AppScreen& screen, const tui::App& app) {
  const auto start = Clock::now();
  screen.frame(app);
  return ms_since(start, 1);
}

tui::App app_with_tab(std::string_view content, bool follow) {
  tui::App app = tui::make_app();
  app.terminal_width = 120;
  app.terminal_height = 40;
  tui::open_display_tab(app, "J1", kov::protocol::OutputStream::Stdout, content, false, follow);
  return app;
}

struct TabFrames {
  double first_ms = 0;   // the first frame after the content came
  double steady_ms = 0;  // each frame after it
};

TabFrames tab_frames(tui::App& app) {
  kov::bench::AppScreen screen(120, 40);
  TabFrames t;
  t.first_ms = frame_ms(screen, app);
  const int kFrames = 2000;
  double total = 0;
  for (int i = 0; i < kFrames; ++i) total += frame_ms(screen, app);
  t.steady_ms = total / kFrames;
  return t;
}

}  // namespace

int main() {
  const int kLines = 100000;
  const Rect area{0, 0, 200, 60};
  std::string bytes_a = job_output(kLines, 0);
  std::string bytes_b = job_output(kLines, 1);

  auto start = Clock::now();
  Text text_a = ansi_to_text(bytes_a);
  double convert_all = ms_since(start, 1);
  Text text_b = ansi_to_text(bytes_b);
  start = Clock::now();
  const int kConvertRuns = 1000;
  for (int i = 0; i < kConvertRuns; ++i) {
    Text first_screen = ansi_to_text(bytes_a, 60);
    if (first_screen.lines.size() != 60) return 1;
  }
  double convert_screen = ms_since(start, kConvertRuns);

  const Paragraph para_a{std::move(text_a), fg(Color::White), true};
  const Paragraph para_b{std::move(text_b), fg(Color::White), true};
  Buffer current(area), previous(area);
  std::string out;
  const int kFrames = 2000;

  // Steady state: the same frame again (what most ticks draw).
  draw(previous, para_a);
  start = Clock::now();
  for (int i = 0; i < kFrames; ++i) {
    current.reset();
    draw(current, para_a);
    out.clear();
    write_diff(previous, current, out);
    std::swap(current, previous);
  }
  double same_ms = ms_since(start, kFrames);
  size_t same_bytes = out.size();

  // Every frame differs from the last one in most cells.
  start = Clock::now();
  size_t changed_bytes = 0;
  for (int i = 0; i < kFrames; ++i) {
    current.reset();
    draw(current, i % 2 ? para_a : para_b);
    out.clear();
    write_diff(previous, current, out);
    changed_bytes = out.size();
    std::swap(current, previous);
  }
  double changed_ms = ms_since(start, kFrames);

  // What a view does each frame: convert the bytes it shows (only as many lines as rows), draw.
  start = Clock::now();
  for (int i = 0; i < kFrames; ++i) {
    current.reset();
    draw(current,
         Paragraph{ansi_to_text(i % 2 ? bytes_a : bytes_b, area.height), fg(Color::White), true});
    out.clear();
    write_diff(previous, current, out);
    std::swap(current, previous);
  }
  double convert_draw_ms = ms_since(start, kFrames);

  // One cell changed.
  current.reset();
  draw(current, para_a);
  previous = current;
  current.set_string(120, 30, "#", fg(Color::Yellow).add_modifier(Modifier::Bold));
  out.clear();
  write_diff(previous, current, out);

  fmt::print("frame 200x60, paragraph of {} lines\n", kLines);
  fmt::print("  draw + diff, unchanged frame:  {:.3f} ms/frame ({} bytes)\n", same_ms, same_bytes);
  fmt::print("  draw + diff, changed frame:    {:.3f} ms/frame ({} bytes)\n", changed_ms,
             changed_bytes);
  fmt::print("  convert + draw + diff, changed: {:.3f} ms/frame\n", convert_draw_ms);
  fmt::print("  one-cell change:               {} bytes\n", out.size());
  fmt::print("ANSI conversion of the text ({} bytes)\n", bytes_a.size());
  fmt::print("  whole text:                    {:.1f} ms\n", convert_all);
  fmt::print("  first 60 lines:                {:.3f} ms\n", convert_screen);

  // One line of 2 MB without a line feed, words of a few letters.
  std::string line;
  for (int i = 0; line.size() < 2'000'000; ++i) line += fmt::format("word{} ", i % 1000);
  // Job output up to 16 MiB (the most a tab keeps).
  std::string big;
  for (int i = 0; big.size() < 16 * 1024 * 1024; ++i) big += job_output(1, i);

  fmt::print(
      "kov-tui screen 120x40, one display tab (first frame after the content / each after)\n");
  for (const auto& [name, content, follow] :
       {std::tuple{"2 MB single-line tab, snapshot:", std::string_view(line), false},
        std::tuple{"2 MB single-line tab, followed:", std::string_view(line), true},
        std::tuple{"16 MiB tab, followed:          ", std::string_view(big), true}}) {
    start = Clock::now();
    tui::App app = app_with_tab(content, follow);
    const double load_ms = ms_since(start, 1);
    const TabFrames t = tab_frames(app);
    fmt::print("  {} {:.3f} ms / {:.3f} ms per frame (content taken in {:.1f} ms)\n", name,
               t.first_ms, t.steady_ms, load_ms);
  }

  // A followed 16 MiB tab fed 64 KiB before each frame, as a job's flood comes.
  {
    tui::App app = app_with_tab(big, true);
    kov::bench::AppScreen screen(120, 40);
    screen.frame(app);
    const int kChunks = 500;
    double append_ms = 0;
    double frames_ms = 0;
    for (int i = 0; i < kChunks; ++i) {
      const std::string_view chunk =
          std::string_view(big).substr(size_t(i) * 65536 % (big.size() - 65536), 65536);
      start = Clock::now();
      tui::append_output_chunk(app.tabs.list, "J1", kov::protocol::OutputStream::Stdout, chunk);
      append_ms += ms_since(start, 1);
      frames_ms += frame_ms(screen, app);
    }
    fmt::print(
        "  16 MiB tab, followed, 64 KiB appended before each frame: {:.3f} ms to append, {:.3f} "
        "ms per frame\n",
        append_ms / kChunks, frames_ms / kChunks);
  }
  return 0;
}
