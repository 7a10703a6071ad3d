#include <algorithm>

#include "tui/term/widgets.h"

namespace kov::tui::term {

void render(const List& list, Rect area, Buffer& buffer, ListState& state) {
  area = area.intersection(buffer.area());
  buffer.set_style(area, list.style);
  const size_t n = list.items.size();
  if (n == 0) {
    state.offset = 0;
    return;
  }
  size_t offset = std::min(state.offset, n - 1);
  const size_t visible = area.height;
  std::optional<size_t> selected;
  if (state.selected) selected = std::min(*state.selected, n - 1);
  if (selected && visible > 0) {
    if (*selected < offset) offset = *selected;
    if (*selected >= offset + visible) offset = *selected - visible + 1;
  }
  state.offset = offset;
  for (size_t i = offset; i < n && i - offset < visible; ++i) {
    uint16_t y = uint16_t(area.top() + (i - offset));
    Rect row{area.x, y, area.width, 1};
    if (selected && *selected == i) buffer.set_style(row, list.highlight_style);
    buffer.set_line(area.left(), y, list.items[i], area.width);
  }
}

}  // namespace kov::tui::term
