#include "tui/view/input_line_view.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "common/white_space.h"
#include "tui/app/screen/screen_layout.h"
#include "tui/term/widgets.h"
#include "tui/view/shown_bytes.h"

namespace kov::tui {

namespace {

const term::Style kCursor = term::fg_bg(term::Color::Black, term::Color::White);

// Whether byte `at` of `text` starts a character: it lies inside no valid UTF-8 sequence that
// starts before it (a byte that starts none is a character of its own).
bool character_start(std::string_view text, size_t at) {
  return common::character_start(text, at) == at;
}

// The line of the text that starts at byte `start` and ends at the line feed `feed` (npos: at the
// end of the text), as drawn in `area`: the prompt or the indent, the text (as much of it as can
// show there), and the cursor when it stands on what is drawn.
term::Line drawn_line(const InputLine& line, size_t start, size_t feed, bool first,
                      term::Rect area) {
  const std::string_view text = line.text;
  const size_t cursor = std::min(line.cursor, text.size());
  const size_t line_end = feed == std::string_view::npos ? text.size() : feed;
  const size_t end = start + shown_bytes(text.substr(start, line_end - start), area).size();
  term::Line drawn;
  if (first) {
    drawn.spans.emplace_back(std::string(input_prompt_prefix(line.mode)),
                             term::fg(line.mode == protocol::EvalMode::Job ? term::Color::Yellow
                                                                           : term::Color::Magenta));
  } else {
    drawn.spans.emplace_back(std::string(input_continuation_indent(line.mode), ' '));
  }
  const bool cursor_here = cursor >= start && cursor < end && character_start(text, cursor);
  if (!cursor_here) {
    drawn.spans.emplace_back(std::string(text.substr(start, end - start)));
    // A line feed under the cursor, or the end of the text (where the cursor also goes when it
    // is not at a character start), shows the cursor as a space; not past a line cut short.
    const bool last = feed == std::string_view::npos;
    const bool feed_at_cursor = !last && cursor == feed;
    const bool end_of_text = last && (cursor == text.size() || !character_start(text, cursor));
    if (end == line_end && (feed_at_cursor || end_of_text)) drawn.spans.emplace_back(" ", kCursor);
    return drawn;
  }
  size_t len = 0;
  common::decode_code_point(text, cursor, &len);
  drawn.spans.emplace_back(std::string(text.substr(start, cursor - start)));
  drawn.spans.emplace_back(std::string(text.substr(cursor, len)), kCursor);
  drawn.spans.emplace_back(std::string(text.substr(cursor + len, end - cursor - len)));
  return drawn;
}

}  // namespace

term::Text input_line_text(const InputLine& line, term::Rect area) {
  const std::string_view text = line.text;
  std::vector<term::Line> lines;
  size_t start = 0;
  while (lines.size() < area.height) {
    const size_t feed = text.find('\n', start);
    lines.push_back(drawn_line(line, start, feed, lines.empty(), area));
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return term::Text(std::move(lines));
}

void draw_input_line(const InputLine& line, term::Rect area, term::Buffer& buffer) {
  term::render(term::Paragraph{input_line_text(line, area), {}, true}, area, buffer);
}

}  // namespace kov::tui
