/*
 * Draws box borders with optional titles into the buffer and blanks areas, in both cases clipped
 * to what the buffer covers.
 */
#include "tui/term/widgets.h"

namespace kov::tui::term {

Rect block_inner(Rect area) {
  return area.inner(1);
}

void render(const Block& block, Rect area, Buffer& buffer) {
  area = area.intersection(buffer.area());
  if (area.is_empty()) return;
  const Style& s = block.border_style;
  const uint16_t l = area.left(), t = area.top();
  const uint16_t r = uint16_t(area.right() - 1), b = uint16_t(area.bottom() - 1);
  for (uint16_t x = l; x <= r; ++x) {
    buffer.set_string(x, t, "─", s);
    buffer.set_string(x, b, "─", s);
  }
  for (uint16_t y = t; y <= b; ++y) {
    buffer.set_string(l, y, "│", s);
    buffer.set_string(r, y, "│", s);
  }
  // The corners overwrite the ends of both edge loops, so they must come after them.
  buffer.set_string(l, t, "┌", s);
  buffer.set_string(r, t, "┐", s);
  buffer.set_string(l, b, "└", s);
  buffer.set_string(r, b, "┘", s);
  if (area.width <= 2) return;
  // A width of 10 leaves 8 columns, so a title cannot reach the corners.
  const uint16_t room = uint16_t(area.width - 2);
  auto title = [&](const Line& line, uint16_t y) {
    Line styled = line;
    styled.style = s.patch(line.style);
    buffer.set_line(uint16_t(l + 1), y, styled, room);
  };
  if (block.title) title(*block.title, t);
  // With height 1 both edges share one row, so the bottom title is dropped.
  if (block.bottom_title && area.height > 1) title(*block.bottom_title, b);
}

void render(Clear, Rect area, Buffer& buffer) {
  buffer.clear(area);
}

}  // namespace kov::tui::term
