#include "tui/view/input_line_view.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "tui/term/widgets.h"

namespace kov::tui {

term::Text input_line_text(const InputLine& line, size_t max_lines, const InputScroll& from) {
  const std::string_view text = line.text;
  std::vector<term::Line> lines;
  size_t start = from.start;
  for (size_t index = from.line; lines.size() < max_lines; ++index) {
    lines.push_back(drawn_input_line(line, start, index == 0));
    const size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return term::Text(std::move(lines));
}

void draw_input_line(const InputLine& line, term::Rect area, term::Buffer& buffer) {
  const InputScroll scroll = input_scroll(line, area.width, area.height);
  // Every line takes at least one row: the lines below the area need not be built.
  term::Paragraph paragraph{input_line_text(line, area.height, scroll), {}, true};
  paragraph.scroll = scroll.skipped_rows;
  term::render(paragraph, area, buffer);
}

}  // namespace kov::tui
