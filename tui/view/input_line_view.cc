#include "tui/view/input_line_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tui/app/screen_layout.h"
#include "tui/term/unicode.h"
#include "tui/term/widgets.h"

namespace kov::tui {

using term::Color;
using term::Line;
using term::Span;

term::Text input_line_text(const InputLine& line, size_t max_lines) {
  const term::Style cursor_style = term::fg_bg(Color::Black, Color::White);
  const term::Style prompt_style =
      term::fg(line.mode == protocol::EvalMode::Job ? Color::Yellow : Color::Magenta);
  const std::string_view text = line.text;
  const size_t cursor = std::min(line.cursor, text.size());
  std::vector<Line> lines;
  size_t start = 0;
  bool cursor_drawn = false;
  while (lines.size() < max_lines) {
    const size_t newline = text.find('\n', start);
    const size_t end = newline == std::string_view::npos ? text.size() : newline;
    Line l;
    if (lines.empty()) {
      l.spans.emplace_back(std::string(input_prompt_prefix(line.mode)), prompt_style);
    } else {
      l.spans.emplace_back(std::string(input_continuation_indent(line.mode), ' '));
    }
    if (cursor >= start && cursor < end) {
      // The grapheme under the cursor is highlighted whole, so combining marks stay with their
      // base; one of no width (a control, never drawn) shows the cursor as a space.
      size_t at = start;
      size_t len = 0;
      while (at < end) {
        len = term::next_grapheme_length(text.substr(at, end - at));
        if (cursor < at + len) break;
        at += len;
      }
      const std::string_view grapheme = text.substr(at, len);
      l.spans.emplace_back(std::string(text.substr(start, at - start)));
      l.spans.emplace_back(
          term::display_width(grapheme) == 0 ? std::string(" ") : std::string(grapheme),
          cursor_style);
      l.spans.emplace_back(std::string(text.substr(at + len, end - at - len)));
      cursor_drawn = true;
    } else {
      l.spans.emplace_back(std::string(text.substr(start, end - start)));
      // A line feed under the cursor shows as a space at the end of its line.
      if (cursor == end && newline != std::string_view::npos) {
        l.spans.emplace_back(" ", cursor_style);
        cursor_drawn = true;
      }
    }
    lines.push_back(std::move(l));
    if (newline == std::string_view::npos) {
      if (!cursor_drawn) lines.back().spans.emplace_back(" ", cursor_style);
      break;
    }
    start = newline + 1;
  }
  return term::Text(std::move(lines));
}

void draw_input_line(const InputLine& line, term::Rect area, term::Buffer& buffer) {
  // Every line takes at least one row: the lines below the area need not be built.
  term::render(term::Paragraph{input_line_text(line, area.height), {}, true}, area, buffer);
}

}  // namespace kov::tui
