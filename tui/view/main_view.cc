#include "tui/view/main_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tui/app/app.h"
#include "tui/app/display_tab_labels.h"
#include "tui/app/screen_layout.h"
#include "tui/term/ansi_text.h"
#include "tui/term/layout.h"
#include "tui/term/widgets.h"

namespace kov::tui {

using term::Buffer;
using term::Color;
using term::Line;
using term::Rect;
using term::Span;
using term::Style;

namespace {

constexpr std::string_view kPlaceholder =
    "Use `:out J1` for a stdout snapshot, `:tail J1` to follow live stdout, or `:err J1` for "
    "stderr.";

term::Line tab_bar(const std::vector<std::string>& labels, size_t active) {
  std::vector<Span> spans;
  for (size_t i = 0; i < labels.size(); ++i) {
    spans.emplace_back(labels[i], i == active ? term::fg_bg(Color::Black, Color::White)
                                              : term::fg_bg(Color::White, Color::DarkGray));
  }
  return Line(std::move(spans));
}

// The lines of `text` that fill `area` when wrapped: from the first line, or, when `tail` is set,
// the last rows (the rows to skip at the top go into `scroll`).
term::Text visible_lines(const term::Text& text, Rect area, bool tail, size_t& scroll) {
  scroll = 0;
  const size_t n = text.lines.size();
  if (!tail) {
    const size_t shown = std::min<size_t>(n, area.height);
    return term::Text(std::vector<Line>(text.lines.begin(), text.lines.begin() + shown),
                      text.style);
  }
  size_t first = n;
  size_t rows = 0;
  while (first > 0 && rows < area.height) {
    --first;
    rows += term::line_rows(text.lines[first], area.width, true);
  }
  if (rows > area.height) scroll = rows - area.height;
  return term::Text(std::vector<Line>(text.lines.begin() + first, text.lines.end()), text.style);
}

void draw_display(App& app, Rect block, Style border, Buffer& buffer) {
  term::render(term::Block{border, Line(" Display "), std::nullopt}, block, buffer);
  Rect body = term::block_inner(block);
  DisplayTab* tab = nullptr;
  if (app.active_display_tab) {
    const std::vector<Rect> parts = term::split(
        body, term::Direction::Vertical, {term::Constraint::Length(1), term::Constraint::Min(1)});
    term::render(term::Paragraph{term::Text(
                     tab_bar(display_tab_labels(app.display_tabs), *app.active_display_tab))},
                 parts[0], buffer);
    body = parts[1];
    if (*app.active_display_tab < app.display_tabs.size()) {
      tab = &app.display_tabs[*app.active_display_tab];
    }
  }
  const Style style = term::fg(app.active_display_tab ? Color::White : Color::DarkGray);
  if (!tab) {
    term::render(term::Paragraph{term::ansi_to_text(kPlaceholder), style, true}, body, buffer);
    return;
  }
  size_t scroll = 0;
  term::Text text = visible_lines(display_tab_text(*tab), body, tab->follow, scroll);
  term::Paragraph paragraph{std::move(text), style, true};
  paragraph.scroll = scroll;
  term::render(paragraph, body, buffer);
}

Color status_color(RecordStatus status) {
  switch (status) {
    case RecordStatus::Success:
      return Color::Green;
    case RecordStatus::Error:
      return Color::Red;
    case RecordStatus::Pending:
      return Color::Yellow;
    case RecordStatus::Streaming:
      break;
  }
  return Color::Cyan;
}

std::string card_title(const CommandRecord& record) {
  std::string title = " ";
  title += record.mode == protocol::EvalMode::Job ? "JOB" : "CRON";
  title += " > " + record.input + " ";
  if (record.label) title += "[" + *record.label + "] ";
  if (record.detail) title += "[" + *record.detail + "] ";
  return title;
}

void draw_card(const CommandRecord& record, Rect area, Buffer& buffer) {
  const Style border = term::fg(status_color(record.status));
  term::render(term::Block{border, Line(card_title(record)), std::nullopt}, area, buffer);
  std::string_view body = record.body;
  if (body.empty() && record.status == RecordStatus::Pending) body = "\u23F3 waiting...";
  if (body.empty() && record.status == RecordStatus::Streaming) body = "\u258C";
  const Rect inner = term::block_inner(area);
  term::render(term::Paragraph{term::ansi_to_text(body, inner.height), {}, true}, inner, buffer);
}

void draw_command_log(const App& app, Rect block, Style border, Buffer& buffer) {
  term::render(term::Block{border, Line(" Command Log "), std::nullopt}, block, buffer);
  const Rect inner = term::block_inner(block);
  const MainView& view = app.main_view;
  if (view.records.empty()) {
    const std::string mode = view.mode == protocol::EvalMode::Job ? "JOB" : "CRON";
    term::Text help(std::vector<Line>{
        Line(""),
        Line("  Command Log"),
        Line("  Structured command records appear here after responses arrive."),
        Line("  Use the upper display tabs for `:out`, `:tail`, `:err`, and previews."),
        Line(""),
        Line("  Current mode: " + mode),
        Line("  Shift+Tab: switch job/cron mode   Ctrl+B: toggle sidebar"),
        Line("  Tab: complete   Ctrl+C: kill/remove   Ctrl+D: quit   Ctrl+L: clear"),
    });
    term::render(term::Paragraph{std::move(help), term::fg(Color::DarkGray)}, inner, buffer);
    return;
  }
  for (const CardPlacement& card : command_log_cards(view, inner)) {
    draw_card(view.records[card.record], card.area, buffer);
  }
}

}  // namespace

void draw_main_view(App& app, Rect display, Rect command_log, Color focused, Color unfocused,
                    Buffer& buffer) {
  const Style border = term::fg(app.focus == Focus::Main ? focused : unfocused);
  draw_display(app, display, border, buffer);
  draw_command_log(app, command_log, border, buffer);
}

}  // namespace kov::tui
