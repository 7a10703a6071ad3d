#include "tui/view/main_view.h"

#include <string>
#include <vector>

#include "tui/app/app_state.h"
#include "tui/app/screen/screen_layout.h"
#include "tui/app/tabs/display_tab_labels.h"
#include "tui/term/ansi_text.h"
#include "tui/term/layout.h"
#include "tui/term/widgets.h"
#include "tui/view/shown_bytes.h"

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
  std::string marker;
  term::LineWrap marker_rows;
  std::uint16_t y = body.y;
  for (const ShownRow& row : rows) {
    if (row.marker) {
      if (marker.empty()) {
        marker = later_lines_marker(content.later_lines());
        marker_rows = marker_wrap(marker, body.width, body.height);
      }
      marker_rows.draw_row(marker_line(marker), row.row, body.x, y, Style{}, buffer);
    } else {
      const term::LineWrap& wrap = tab.rows.wrap(content, row.line, body.width, row.row + 1);
      wrap.draw_row(content.line(row.line), row.row, body.x, y, Style{}, buffer);
    }
    ++y;
  }
}

void draw_display(const App& app, Rect block, Style border, Buffer& buffer) {
  term::render(term::Block{border, Line(" Display "), std::nullopt}, block, buffer);
  const DisplayParts parts = display_parts(block, app.tabs.active.has_value());
  const DisplayTab* tab = nullptr;
  if (parts.tab_bar) {
    term::render(
        term::Paragraph{term::Text(tab_bar(display_tab_labels(app.tabs.list), app.tabs.active))},
        *parts.tab_bar, buffer);
    if (*app.tabs.active < app.tabs.list.size()) {
      tab = &app.tabs.list[*app.tabs.active];
    }
  }
  const Style style = term::fg(app.tabs.active ? Color::White : Color::DarkGray);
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

// The title as far as the card's top border `area` can show it (an input of megabytes is not
// copied for every frame).
std::string card_title(const CommandRecord& record, Rect area) {
  const Rect row{area.x, area.y, area.width, 1};
  std::string title = " ";
  title += record.mode == protocol::EvalMode::Job ? "JOB" : "CRON";
  title += " > ";
  const std::string_view input = shown_bytes(record.input, row);
  title += input;
  if (input.size() < record.input.size()) return title;
  title += " ";
  if (record.label) title += "[" + std::string(shown_bytes(*record.label, row)) + "] ";
  if (record.detail) title += "[" + std::string(shown_bytes(*record.detail, row)) + "] ";
  return title;
}

void draw_card(const CommandRecord& record, Rect area, Buffer& buffer) {
  const Style border = term::fg(status_color(record.status));
  term::render(term::Block{border, Line(card_title(record, area)), std::nullopt}, area, buffer);
  std::string_view body = record.body;
  if (body.empty() && record.status == RecordStatus::Pending) body = "\u23F3 waiting...";
  if (body.empty() && record.status == RecordStatus::Streaming) body = "\u258C";
  // Drawn from its first line; what does not fit the card is cut at its bottom border. Only what
  // can show is converted: the lines the inner area has rows for, the bytes it has cells for.
  const Rect inner = term::block_inner(area);
  term::render(
      term::Paragraph{term::ansi_to_text(shown_bytes(body, inner), inner.height), {}, true}, inner,
      buffer);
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
