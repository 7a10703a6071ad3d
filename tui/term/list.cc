/*
 * Draws a list one item per row, scrolled so that the selected item is in view. The offset is
 * written back to the caller's state, so the next call scrolls from where this one stood.
 */
#include <algorithm>

#include "tui/term/widgets.h"

namespace kov::tui::term {

size_t list_offset(std::optional<size_t> selected, size_t offset, size_t count, size_t visible) {
  if (count == 0) return 0;
  offset = std::min(offset, count - 1);
  if (selected && visible > 0) {
    const size_t shown = std::min(*selected, count - 1);
    // Scrolls no further than needed: with 10 items, 4 rows, offset 2 and item 7 selected, 7 >= 2
    // + 4 gives 7 - 4 + 1 = 4, so items 4 to 7 show.
    if (shown < offset) offset = shown;
    if (shown >= offset + visible) offset = shown - visible + 1;
  }
  return offset;
}

void render(const List& list, Rect area, Buffer& buffer, ListState& state) {
  area = area.intersection(buffer.area());
  buffer.set_style(area, list.style);
  const size_t n = list.items.size();
  state.offset = list_offset(state.selected, state.offset, n, area.height);
  if (n == 0) return;
  const size_t offset = state.offset;
  const size_t visible = area.height;
  std::optional<size_t> selected;
  if (state.selected) selected = std::min(*state.selected, n - 1);
  for (size_t i = offset; i < n && i - offset < visible; ++i) {
    uint16_t y = uint16_t(area.top() + (i - offset));
    Rect row{area.x, y, area.width, 1};
    if (selected && *selected == i) buffer.set_style(row, list.highlight_style);
    buffer.set_line(area.left(), y, list.items[i], area.width);
  }
}

}  // namespace kov::tui::term
