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

term::Text input_line_text(const InputLine& line) {
  const term::Style cursor_style = term::fg_bg(Color::Black, Color::White);
  const term::Style prompt_style =
      term::fg(line.mode == protocol::EvalMode::Job ? Color::Yellow : Color::Magenta);
  const std::string& text = line.text;
  const size_t cursor = std::min(line.cursor, text.size());
  std::vector<Line> lines;
  auto start_line = [&](bool first) {
    Line l;
    if (first) {
      l.spans.emplace_back(std::string(input_prompt_prefix(line.mode)), prompt_style);
    } else {
      l.spans.emplace_back(std::string(input_continuation_indent(line.mode), ' '));
    }
    lines.push_back(std::move(l));
  };
  start_line(true);
  bool cursor_drawn = false;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == '\n') {
      if (pos == cursor) {
        lines.back().spans.emplace_back(" ", cursor_style);
        cursor_drawn = true;
      }
      start_line(false);
      ++pos;
      continue;
    }
    // One piece per grapheme, so combining marks stay with their base; the piece under the cursor
    // is highlighted, and a zero-width one (a control) shows the cursor as a space.
    const std::string_view rest = std::string_view(text).substr(pos);
    size_t len = term::next_grapheme_length(rest);
    const size_t newline = rest.find('\n');
    if (newline != std::string_view::npos) len = std::min(len, std::max<size_t>(newline, 1));
    const std::string_view grapheme = rest.substr(0, len);
    const bool at_cursor = cursor >= pos && cursor < pos + len;
    if (at_cursor && term::display_width(grapheme) == 0) {
      lines.back().spans.emplace_back(" ", cursor_style);
    } else {
      lines.back().spans.emplace_back(std::string(grapheme),
                                      at_cursor ? cursor_style : term::Style{});
    }
    cursor_drawn = cursor_drawn || at_cursor;
    pos += len;
  }
  if (!cursor_drawn) lines.back().spans.emplace_back(" ", cursor_style);
  return term::Text(std::move(lines));
}

void draw_input_line(const InputLine& line, term::Rect area, term::Buffer& buffer) {
  term::render(term::Paragraph{input_line_text(line), {}, true}, area, buffer);
}

}  // namespace kov::tui
