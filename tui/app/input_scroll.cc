#include "tui/app/input_scroll.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "tui/app/screen_layout.h"
#include "tui/term/unicode.h"
#include "tui/term/widgets.h"

namespace kov::tui {

term::Line drawn_input_line(const InputLine& line, size_t start, bool first,
                            std::optional<size_t>* cursor_span) {
  const term::Style cursor_style = term::fg_bg(term::Color::Black, term::Color::White);
  const std::string_view text = line.text;
  const size_t cursor = std::min(line.cursor, text.size());
  const size_t end = std::min(text.find('\n', start), text.size());
  term::Line drawn;
  if (first) {
    drawn.spans.emplace_back(std::string(input_prompt_prefix(line.mode)),
                             term::fg(line.mode == protocol::EvalMode::Job ? term::Color::Yellow
                                                                           : term::Color::Magenta));
  } else {
    drawn.spans.emplace_back(std::string(input_continuation_indent(line.mode), ' '));
  }
  if (cursor < start || cursor > end) {
    drawn.spans.emplace_back(std::string(text.substr(start, end - start)));
    return drawn;
  }
  // The grapheme under the cursor is highlighted whole, so combining marks stay with their base;
  // one of no width (a control, never drawn) and the end of the line show the cursor as a space.
  size_t at = start;
  size_t len = 0;
  while (at < end) {
    len = term::next_grapheme_length(text.substr(at, end - at));
    if (cursor < at + len) break;
    at += len;
  }
  const std::string_view grapheme = at < end ? text.substr(at, len) : std::string_view();
  drawn.spans.emplace_back(std::string(text.substr(start, at - start)));
  if (cursor_span) *cursor_span = drawn.spans.size();
  drawn.spans.emplace_back(
      term::display_width(grapheme) == 0 ? std::string(" ") : std::string(grapheme), cursor_style);
  if (at < end) drawn.spans.emplace_back(std::string(text.substr(at + len, end - at - len)));
  return drawn;
}

namespace {

// The start of the line that holds byte `at` (its line feed counts as its end).
size_t line_start(std::string_view text, size_t at) {
  if (at == 0) return 0;
  const size_t feed = text.rfind('\n', at - 1);
  return feed == std::string_view::npos ? 0 : feed + 1;
}

}  // namespace

InputScroll input_scroll(const InputLine& line, std::uint16_t width, std::uint16_t height) {
  if (width == 0 || height == 0) return {};
  const std::string_view text = line.text;
  size_t start = line_start(text, std::min(line.cursor, text.size()));
  size_t index = static_cast<size_t>(std::count(text.begin(), text.begin() + start, '\n'));
  std::optional<size_t> cursor_span;
  const term::Line cursor_line = drawn_input_line(line, start, index == 0, &cursor_span);
  const size_t cursor_row = term::span_row(cursor_line, width, cursor_span.value_or(0));
  // Rows the area has above the cursor's row: from the cursor's own line, then the lines before.
  size_t missing = height - 1u;
  if (cursor_row >= missing) return {index, start, cursor_row - missing};
  missing -= cursor_row;
  while (index > 0) {
    start = line_start(text, start - 1);
    --index;
    const size_t rows = term::line_rows(drawn_input_line(line, start, index == 0), width, true);
    if (rows >= missing) return {index, start, rows - missing};
    missing -= rows;
  }
  return {};
}

}  // namespace kov::tui
