/*
 * Finds what lies under a mouse position by measuring labels, cards and wrapped lines again with
 * the shared layout and width helpers. These measurements have to agree with what is drawn, so a
 * change to a layout must reach both sides. Most functions only answer with an event, an index or
 * nothing; click_input_line instead moves the cursor in the app's input line.
 */
#include "tui/app/keys/mouse_hits.h"

#include <algorithm>
#include <string>

#include "tui/app/app_state.h"
#include "tui/app/screen/screen_layout.h"
#include "tui/app/screen/status_buttons.h"
#include "tui/app/tabs/display_tab_labels.h"
#include "tui/app/targets/targets_dialog_text.h"
#include "tui/term/unicode.h"
#include "tui/term/widgets.h"

namespace kov::tui {

using term::Position;
using term::Rect;

// The buttons end at the row's right edge with one separator column between them. In a row from 0
// to 79, two labels of 6 columns make a width of 13: the first covers 67 to 72, the separator is
// 73, the second covers 74 to 79.
std::optional<AppEvent> click_status_bar(const StatusBar& bar, Rect row, std::uint16_t column) {
  const std::uint16_t width = status_buttons_width(bar, row.width);
  if (width == 0) return std::nullopt;
  const std::uint16_t end = row.right();
  std::uint16_t start = term::sat_sub(end, width);
  if (column < start || column >= end) return std::nullopt;
  for (StatusButton& button : status_buttons(bar.idle)) {
    const size_t span = term::display_width(button.label);
    if (column < start + span) return std::move(button.event);
    if (column == start + span) return std::nullopt;  // the separator
    // Clamped before the cast, so a large sum cannot wrap round to a small column.
    start = static_cast<std::uint16_t>(std::min<size_t>(start + span + 1, 0xffff));
  }
  return std::nullopt;
}

std::optional<TabClick> click_display_tabs(const std::vector<DisplayTab>& tabs, Rect display,
                                           Position position) {
  // Under three cells either way, the border leaves no interior to click.
  if (tabs.empty() || display.width < 3 || display.height < 3) return std::nullopt;
  if (position.y != display.y + 1 || position.x < display.x + 1 ||
      position.x >= display.right() - 1) {
    return std::nullopt;
  }
  // Labels follow each other without a gap from the first column inside the border, so the running
  // start needs no separator.
  size_t start = display.x + 1;
  const std::vector<std::string> labels = display_tab_labels(tabs);
  for (size_t i = 0; i < labels.size(); ++i) {
    const size_t width = term::display_width(labels[i]);
    if (position.x < start + width) {
      // The last three columns of a label are its close zone: a label 8 wide starting at column 1
      // closes from 6 to 8. A label narrower than three columns is all close zone.
      const size_t close_from = start + width - std::min<size_t>(width, 3);
      return TabClick{i, position.x >= close_from};
    }
    start += width;
  }
  return std::nullopt;
}

// A position inside the area but on no card gives nothing.
std::optional<size_t> record_at(const MainView& view, Rect inner, Position position) {
  if (!inner.contains(position)) return std::nullopt;
  for (const CardPlacement& card : command_log_cards(view, inner)) {
    if (card.area.contains(position)) return card.record;
  }
  return std::nullopt;
}

void click_input_line(App& app, Rect input, Position position) {
  InputLine& line = app.input_line;
  const std::string_view text = line.text;
  // The clicked row's line, counted from the first line of the text (the last line below it):
  // its start and end in the text.
  const size_t wanted = position.y - input.y;
  size_t start = 0;
  size_t index = 0;
  for (size_t nl; index < wanted && (nl = text.find('\n', start)) != std::string_view::npos;
       ++index) {
    start = nl + 1;
  }
  const size_t end = std::min(text.find('\n', start), text.size());
  // Drawing puts the prompt before the first line and a narrower indent before the others.
  const size_t prompt = index == 0 ? term::display_width(input_prompt_prefix(line.mode))
                                   : input_continuation_indent(line.mode);
  // Expects the position to lie inside `input`, since a smaller coordinate would wrap to a huge
  // unsigned distance. Clicks on the prompt or indent count as column 0.
  const size_t offset = position.x - input.x;
  const size_t column = offset > prompt ? offset - prompt : 0;
  size_t pos = start;
  size_t width = 0;
  while (pos < end) {
    const std::string_view rest = text.substr(pos, end - pos);
    const size_t len = term::next_grapheme_length(rest);
    const size_t w = term::display_width(rest.substr(0, len));
    // Stops before the grapheme that covers the column, so either half of a wide character puts
    // the cursor in front of it. In "a漢b", column 2 is the right half of 漢, and the cursor lands
    // at byte 1. Past the end of the line it stays at `end`.
    if (width + w > column) break;
    width += w;
    pos += len;
  }
  line.cursor = std::min(pos, text.size());
  line.history_index.reset();
}

std::optional<size_t> click_targets_dialog(const App& app, Position position) {
  if (!app.targets.dialog) return std::nullopt;
  const Rect popup = targets_dialog_rect(Rect{0, 0, app.terminal_width, app.terminal_height});
  // Clicks on the popup's border are no hits.
  if (position.x < popup.x + 1 || position.x + 1 >= popup.right() || position.y < popup.y + 1 ||
      position.y + 1 >= popup.bottom()) {
    return std::nullopt;
  }
  const std::optional<TargetsDialogText> dialog = targets_dialog_lines(app);
  if (!dialog) return std::nullopt;
  // The popup wraps its lines (the key help line always does at 80 columns): find the line drawn
  // on the clicked row, as the paragraph lays it out.
  const term::Text text = term::Text::raw(dialog->text);
  const std::uint16_t width = term::block_inner(popup).width;
  // Counts down the rows each line takes: with lines of 1, 2 and 1 rows, row 2 becomes 1 after the
  // first line and falls in the second. Rows below the last line leave `line` unset.
  size_t row = position.y - (popup.y + 1);
  std::optional<size_t> line;
  for (size_t i = 0; i < text.lines.size(); ++i) {
    const size_t rows = term::line_rows(text.lines[i], width, true);
    if (row < rows) {
      line = i;
      break;
    }
    row -= rows;
  }
  if (!line) return std::nullopt;
  for (size_t i = 0; i < dialog->row_starts.size(); ++i) {
    if (dialog->row_starts[i] == *line) return i;
  }
  return std::nullopt;
}

}  // namespace kov::tui
