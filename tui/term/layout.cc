/*
 * Works out cell counts first and places them as rectangles afterwards. The split adds up the
 * asked sizes, hands out what is left over or takes back the excess until they fill the area, then
 * walks along it with a running position. The popup is two such splits, rows first and then
 * columns of the middle row.
 */
#include "tui/term/layout.h"

#include <algorithm>

namespace kov::tui::term {

std::vector<Rect> split(Rect area, Direction direction, std::span<const Constraint> constraints) {
  const uint64_t total = direction == Direction::Vertical ? area.height : area.width;
  const size_t n = constraints.size();
  std::vector<uint64_t> size(n);
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const Constraint& c = constraints[i];
    if (c.kind == Constraint::Kind::Percentage) {
      // 33 percent of 80 is (2640 + 50) / 100 = 26. The cap holds a percentage above 100 to the
      // whole area.
      size[i] = std::min<uint64_t>(total, (total * c.value + 50) / 100);
    } else {
      size[i] = c.value;
    }
    sum += size[i];
  }
  if (sum <= total) {
    uint64_t extra = total - sum;
    size_t mins = 0;
    for (const Constraint& c : constraints) mins += c.kind == Constraint::Kind::Min;
    if (mins > 0) {
      // With 81 cells for Length(10), Min(5) and Min(5), 61 are left over: 30 for each Min and 1
      // more for the last, giving 10, 35 and 36.
      uint64_t share = extra / mins;
      uint64_t rest = extra % mins;
      size_t last_min = 0;
      for (size_t i = 0; i < n; ++i) {
        if (constraints[i].kind != Constraint::Kind::Min) continue;
        size[i] += share;
        last_min = i;
      }
      size[last_min] += rest;
    } else if (n > 0) {
      size[n - 1] += extra;
    }
  } else {
    uint64_t deficit = sum - total;
    for (Constraint::Kind kind :
         {Constraint::Kind::Percentage, Constraint::Kind::Length, Constraint::Kind::Min}) {
      for (size_t i = n; i-- > 0 && deficit > 0;) {
        if (constraints[i].kind != kind) continue;
        uint64_t take = std::min(deficit, size[i]);
        size[i] -= take;
        deficit -= take;
      }
    }
  }
  std::vector<Rect> parts;
  parts.reserve(n);
  uint16_t pos = direction == Direction::Vertical ? area.y : area.x;
  for (size_t i = 0; i < n; ++i) {
    // The sizes add up to total by now, so none is longer than the area itself.
    uint16_t len = static_cast<uint16_t>(size[i]);
    if (direction == Direction::Vertical) {
      parts.push_back(Rect{area.x, pos, area.width, len});
    } else {
      parts.push_back(Rect{pos, area.y, len, area.height});
    }
    pos = sat_add(pos, len);
  }
  return parts;
}

Rect popup_rect(Rect area, uint16_t percent_x, uint16_t percent_y) {
  uint16_t margin_y = uint16_t(sat_sub(100, percent_y) / 2);
  uint16_t margin_x = uint16_t(sat_sub(100, percent_x) / 2);
  // Rounding can ask for too much: 50 percent of 10 rows asks for 3, 5 and 3, and split shortens
  // the last margin to 2, so the popup keeps its 5 rows.
  Rect row = split(area, Direction::Vertical,
                   {Constraint::Percentage(margin_y), Constraint::Percentage(percent_y),
                    Constraint::Percentage(margin_y)})[1];
  return split(row, Direction::Horizontal,
               {Constraint::Percentage(margin_x), Constraint::Percentage(percent_x),
                Constraint::Percentage(margin_x)})[1];
}

}  // namespace kov::tui::term
