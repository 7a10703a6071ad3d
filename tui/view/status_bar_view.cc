/*
 * Builds one row from two styled lines, one of session facts and one of button labels, and renders
 * them side by side. draw_status_bar measures the buttons first and splits the row, then each line
 * is drawn into its own part over the same base style.
 */
#include "tui/view/status_bar_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tui/app/screen/session_label.h"
#include "tui/app/screen/status_buttons.h"
#include "tui/term/layout.h"
#include "tui/term/widgets.h"

namespace kov::tui {

using term::Color;
using term::Span;

namespace {

// Negative times are raised to 0 first, so the remainders cannot be negative. For 90061 seconds,
// hour 25 wraps to 1 and minute 1501 to 1, giving "01:01".
std::string clock_text(std::int64_t unix_seconds) {
  const std::int64_t s = std::max<std::int64_t>(unix_seconds, 0);
  return fmt::format("{:02}:{:02}", (s / 3600) % 24, (s / 60) % 60);
}

term::Line info_line(const StatusBar& bar, std::int64_t unix_seconds) {
  std::vector<Span> spans;
  spans.emplace_back(bar.mode == protocol::EvalMode::Job ? " JOB " : " CRON ",
                     term::fg_bg(Color::Black, Color::Cyan));
  if (bar.session) {
    spans.emplace_back(" ");
    spans.emplace_back(session_label(*bar.session), term::fg(Color::Yellow));
  }
  spans.emplace_back(" ");
  // Three jobs with none running and two crons read "J:3 (-)  C:2"; with one running, "J:3 (1
  // running)  C:2".
  const std::string running = bar.running > 0 ? fmt::format("({} running)", bar.running) : "(-)";
  spans.emplace_back(fmt::format("J:{} {}  C:{}", bar.jobs, running, bar.crons),
                     term::fg(Color::White));
  spans.emplace_back("  ");
  if (bar.connected) {
    spans.emplace_back("kovd:ok", term::fg(Color::Green));
  } else {
    spans.emplace_back("kovd:--", term::fg(Color::Red));
  }
  spans.emplace_back("  ");
  spans.emplace_back(bar.mouse_capture ? "mouse:ui" : "mouse:text", term::fg(Color::DarkGray));
  spans.emplace_back("  ");
  spans.emplace_back(clock_text(unix_seconds), term::fg(Color::DarkGray));
  return term::Line(std::move(spans));
}

term::Line buttons_line(const StatusBar& bar) {
  std::vector<Span> spans;
  for (const StatusButton& button : status_buttons(bar.idle)) {
    // The space goes before each button but the first, so the line has no trailing gap.
    if (!spans.empty()) spans.emplace_back(" ");
    spans.emplace_back(std::string(button.label), term::fg(button.color));
  }
  return term::Line(std::move(spans));
}

}  // namespace

void draw_status_bar(const StatusBar& bar, std::int64_t unix_seconds, term::Rect row,
                     term::Buffer& buffer) {
  // Capped at the row's width, so the buttons never ask for more cells than there are. They take a
  // fixed length and the info line the rest: in a row of 80 with 30 for buttons, it gets 50, so a
  // narrow row shortens the info line first.
  const std::uint16_t buttons = std::min(row.width, status_buttons_width(bar, row.width));
  const std::vector<term::Rect> parts =
      term::split(row, term::Direction::Horizontal,
                  {term::Constraint::Min(0), term::Constraint::Length(buttons)});
  const term::Style style = term::fg_bg(Color::White, Color::DarkGray);
  term::render(term::Paragraph{term::Text(info_line(bar, unix_seconds)), style}, parts[0], buffer);
  term::render(term::Paragraph{term::Text(buttons_line(bar)), style}, parts[1], buffer);
}

}  // namespace kov::tui
