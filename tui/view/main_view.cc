#include "tui/view/main_view.h"

#include <fmt/format.h>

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

// Every label from the left edge, one after another (the row cuts them at its right edge); the
// active one black on white.
term::Line tab_bar(const std::vector<std::string>& labels, std::optional<size_t> active) {
  std::vector<Span> spans;
  for (size_t i = 0; i < labels.size(); ++i) {
    spans.emplace_back(labels[i], i == active ? term::fg_bg(Color::Black, Color::White)
                                              : term::fg_bg(Color::White, Color::DarkGray));
  }
  return Line(std::move(spans));
}

// The tab's content from its first row, as far as the body goes: whatever the follow flag says,
// the body does not scroll. Only the rows that show are wrapped.
void draw_tab_body(const DisplayTab& tab, Rect body, Style style, Buffer& buffer) {
  buffer.set_style(body.intersection(buffer.area()), style);
  if (body.is_empty()) return;
  const TabContent& content = tab.content;
  const std::vector<ShownRow> rows = shown_rows(content, tab.rows, body.width, body.height);
  std::uint16_t y = body.y;
  for (const ShownRow& row : rows) {
    if (row.marker) {
      buffer.set_string(body.x, y, dropped_lines_marker(content.dropped_lines()), Style{},
                        body.width);
    } else {
      const term::LineWrap& wrap = tab.rows.wrap(content, row.line, body.width, row.row + 1);
      wrap.draw_row(content.line(row.line), row.row, body.x, y, Style{}, buffer);
    }
    ++y;
  }
}

void draw_display(const App& app, Rect block, Style border, Buffer& buffer) {
  term::render(term::Block{border, Line(" Display "), std::nullopt}, block, buffer);
  const DisplayParts parts = display_parts(block, app.active_display_tab.has_value());
  const DisplayTab* tab = nullptr;
  if (parts.tab_bar) {
    term::render(term::Paragraph{term::Text(
                     tab_bar(display_tab_labels(app.display_tabs), app.active_display_tab))},
                 *parts.tab_bar, buffer);
    if (*app.active_display_tab < app.display_tabs.size()) {
      tab = &app.display_tabs[*app.active_display_tab];
    }
  }
  const Style style = term::fg(app.active_display_tab ? Color::White : Color::DarkGray);
  if (!tab) {
    term::render(term::Paragraph{term::ansi_to_text(kPlaceholder), style, true}, parts.body,
                 buffer);
    return;
  }
  draw_tab_body(*tab, parts.body, style, buffer);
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

// Lines of a card's body: a final line ending starts no line.
size_t body_lines(std::string_view body) {
  const size_t feeds = static_cast<size_t>(std::count(body.begin(), body.end(), '\n'));
  return feeds + (!body.empty() && body.back() != '\n' ? 1 : 0);
}

// How many of a body's `lines` (the first of them in `text`) start on none of the first `rows`
// rows of a wrapping paragraph `width` columns wide.
size_t lines_below(const term::Text& text, size_t lines, size_t rows, std::uint16_t width) {
  size_t row = 0;
  size_t started = 0;
  for (const Line& line : text.lines) {
    if (row >= rows) break;
    ++started;
    row += term::line_rows(line, width, true);
  }
  return lines - started;
}

// The lines of a body that a card's inner area cannot show: 0 when every line starts on one of its
// rows (a wrapped line may still run past the bottom), else the lines that start below the row
// above the last, which then says how many they are.
size_t hidden_body_lines(const term::Text& text, size_t lines, Rect inner) {
  if (inner.height == 0 || inner.width == 0) return 0;
  if (lines_below(text, lines, inner.height, inner.width) == 0) return 0;
  return lines_below(text, lines, inner.height - 1u, inner.width);
}

void draw_card(const CommandRecord& record, Rect area, Buffer& buffer) {
  const Style border = term::fg(status_color(record.status));
  term::render(term::Block{border, Line(card_title(record)), std::nullopt}, area, buffer);
  std::string_view body = record.body;
  if (body.empty() && record.status == RecordStatus::Pending) body = "\u23F3 waiting...";
  if (body.empty() && record.status == RecordStatus::Streaming) body = "\u258C";
  const Rect inner = term::block_inner(area);
  term::Text text = term::ansi_to_text(body, inner.height);
  // A body taller than the card: its last row says how many lines are not shown.
  const size_t hidden = hidden_body_lines(text, body_lines(body), inner);
  if (hidden == 0) {
    term::render(term::Paragraph{std::move(text), {}, true}, inner, buffer);
    return;
  }
  Rect rows = inner;
  rows.height = static_cast<std::uint16_t>(inner.height - 1);
  term::render(term::Paragraph{std::move(text), {}, true}, rows, buffer);
  term::render(term::Paragraph{term::Text(Line(fmt::format("\u2026 {} more lines", hidden)))},
               Rect{inner.x, rows.bottom(), inner.width, 1}, buffer);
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

void draw_main_view(const App& app, Rect display, Rect command_log, Color focused, Color unfocused,
                    Buffer& buffer) {
  const Style border = term::fg(app.focus == Focus::Main ? focused : unfocused);
  draw_display(app, display, border, buffer);
  draw_command_log(app, command_log, border, buffer);
}

}  // namespace kov::tui
