/*
 * Turns a term::Buffer into plain strings that tests can compare, and draws an App into such a
 * buffer. A test usually calls draw_screen and reads parts of the result with screen_text, or
 * compares the whole of screen_rows with a picture parsed by text_rows.
 */
#include "tests/tui/view/screen_text.h"

#include "tui/term/frame.h"
#include "tui/view/draw_ui.h"

namespace kov::tui::testing {

std::string screen_text(const term::Buffer& buffer, std::uint16_t x, std::uint16_t y,
                        std::uint16_t width) {
  std::string row;
  // Clipped at the buffer's right edge, so a width reaching past it gives a shorter row, and a
  // start at or beyond the edge gives an empty string.
  const std::uint16_t end = std::min(buffer.area().right(), term::sat_add(x, width));
  for (std::uint16_t c = x; c < end; ++c) {
    const term::Cell& cell = buffer.cell(c, y);
    row += cell.symbol();
    // An icon in columns 13 and 14 is added once at 13 and 14 is skipped, so the width counts
    // columns, not characters or bytes.
    if (cell.width() == 2) ++c;
  }
  return row;
}

Rows screen_rows(const term::Buffer& buffer) {
  Rows rows;
  const term::Rect area = buffer.area();
  for (std::uint16_t y = area.top(); y < area.bottom(); ++y) {
    rows.push_back(screen_text(buffer, area.x, y, area.width));
  }
  return rows;
}

term::Buffer draw_screen(App& app, std::uint16_t width, std::uint16_t height) {
  // The size goes into the App before drawing, so that draw_ui finds the same size there as in the
  // buffer.
  app.terminal_width = width;
  app.terminal_height = height;
  term::Buffer buffer(term::Rect{0, 0, width, height});
  term::Frame frame(buffer);
  draw_ui(frame, app);
  return buffer;
}

}  // namespace kov::tui::testing

namespace kov::tui::testing {
Rows text_rows(std::string_view text) {
  if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  Rows rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view row = text.substr(start, end - start);
    if (!row.empty() && row.back() == '|') row.remove_suffix(1);
    rows.emplace_back(row);
    // Steps over the line feed. A line feed at the very end adds no empty row, while a blank line
    // in the middle does: "a |\n\nb|" gives "a ", "" and "b".
    start = end + 1;
  }
  return rows;
}
}  // namespace kov::tui::testing
