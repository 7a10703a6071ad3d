#include "tui/app/tab_rows.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace kov::tui {
namespace {

// Wraps kept for lines away from the ones shown; more are forgotten, farthest first.
constexpr size_t kMaxWraps = 1024;

// A row among the marker (when lines were dropped) and the kept lines' rows.
struct Cursor {
  bool marker = false;
  size_t line = 0;  // kept line index, when not the marker
  size_t row = 0;
};

class Walker {
 public:
  Walker(const TabContent& content, TabRows& rows, std::uint16_t width)
      : content_(content), rows_(rows), width_(width) {}

  bool empty() const { return content_.dropped_lines() == 0 && content_.line_count() == 0; }

  // Rows of the cursor's line (or marker), at least `wanted` of them when it has them.
  size_t rows_of(const Cursor& c, size_t wanted) const {
    if (c.marker) return 1;
    return rows_.wrap(content_, c.line, width_, wanted).rows().size();
  }

  bool has_previous(const Cursor& c) const {
    return !c.marker && (c.line > 0 || content_.dropped_lines() > 0);
  }
  bool has_next(const Cursor& c) const {
    return c.marker ? content_.line_count() > 0 : c.line + 1 < content_.line_count();
  }
  Cursor previous_end(const Cursor& c) const {
    if (c.line == 0) return Cursor{true, 0, 0};
    Cursor p{false, c.line - 1, 0};
    p.row = rows_of(p, SIZE_MAX) - 1;
    return p;
  }
  Cursor next_start(const Cursor& c) const { return Cursor{false, c.marker ? 0 : c.line + 1, 0}; }

  Cursor first() const {
    return content_.dropped_lines() > 0 ? Cursor{true, 0, 0} : Cursor{false, 0, 0};
  }
  Cursor last() const {
    if (content_.line_count() == 0) return first();
    Cursor c{false, content_.line_count() - 1, 0};
    c.row = rows_of(c, SIZE_MAX) - 1;
    return c;
  }

  Cursor at(TabPosition p) const {
    const std::uint64_t dropped = content_.dropped_lines();
    if (p.line < dropped || content_.line_count() == 0) return first();
    const std::uint64_t index = p.line - dropped;
    if (index >= content_.line_count()) return last();
    Cursor c{false, static_cast<size_t>(index), p.row};
    const size_t rows = rows_of(c, p.row + 1);
    if (c.row >= rows) c.row = rows - 1;
    return c;
  }
  TabPosition position(const Cursor& c) const {
    const std::uint64_t dropped = content_.dropped_lines();
    if (c.marker) return TabPosition{dropped - 1, 0};
    return TabPosition{dropped + c.line, c.row};
  }

  Cursor forward(Cursor c, size_t k) const {
    while (k > 0) {
      const size_t rows = rows_of(c, c.row + k + 1);
      if (c.row + k < rows) {
        c.row += k;
        break;
      }
      if (!has_next(c)) {
        c.row = rows - 1;
        break;
      }
      k -= rows - c.row;
      c = next_start(c);
    }
    return c;
  }
  Cursor backward(Cursor c, size_t k) const {
    while (k > 0) {
      if (c.row >= k) {
        c.row -= k;
        break;
      }
      if (!has_previous(c)) {
        c.row = 0;
        break;
      }
      k -= c.row + 1;
      c = previous_end(c);
    }
    return c;
  }

 private:
  const TabContent& content_;
  TabRows& rows_;
  std::uint16_t width_;
};

}  // namespace

const term::LineWrap& TabRows::wrap(const TabContent& content, size_t index, std::uint16_t width,
                                    size_t rows) {
  if (generation_ != content.generation() || width_ != width) {
    wraps_.clear();
    generation_ = content.generation();
    width_ = width;
  }
  const std::uint64_t dropped = content.dropped_lines();
  if (!wraps_.empty() && wraps_.begin()->first < dropped) {
    wraps_.erase(wraps_.begin(), wraps_.lower_bound(dropped));
  }
  auto [it, fresh] = wraps_.try_emplace(dropped + index, width);
  it->second.extend(content.line(index), !content.line_open(index), rows);
  return it->second;
}

void TabRows::trim(std::uint64_t near) {
  while (wraps_.size() > kMaxWraps) {
    const std::uint64_t low = wraps_.begin()->first;
    const std::uint64_t high = std::prev(wraps_.end())->first;
    if (near - std::min(near, low) > high - std::min(high, near)) {
      wraps_.erase(wraps_.begin());
    } else {
      wraps_.erase(std::prev(wraps_.end()));
    }
  }
}

std::string dropped_lines_marker(std::uint64_t dropped) {
  return fmt::format("--- {} earlier lines not kept ---", dropped);
}

TabPosition end_position(const TabContent& content, TabRows& rows, std::uint16_t width,
                         std::uint16_t height) {
  const Walker walk(content, rows, width);
  if (walk.empty() || height == 0) return TabPosition{};
  return walk.position(walk.backward(walk.last(), height - 1u));
}

TabPosition move_position(const TabContent& content, TabRows& rows, std::uint16_t width,
                          TabPosition position, long delta) {
  const Walker walk(content, rows, width);
  if (walk.empty()) return TabPosition{};
  const Cursor from = walk.at(position);
  const Cursor to = delta >= 0 ? walk.forward(from, static_cast<size_t>(delta))
                               : walk.backward(from, static_cast<size_t>(-delta));
  return walk.position(to);
}

bool position_before(const TabContent& content, TabPosition a, TabPosition b) {
  const std::uint64_t dropped = content.dropped_lines();
  auto key = [&](TabPosition p) {
    return p.line < dropped ? std::pair<std::uint64_t, size_t>{0, 0}
                            : std::pair<std::uint64_t, size_t>{p.line - dropped + 1, p.row};
  };
  return key(a) < key(b);
}

std::vector<ShownRow> shown_rows(const TabContent& content, TabRows& rows, std::uint16_t width,
                                 std::uint16_t height, TabPosition top) {
  std::vector<ShownRow> shown;
  const Walker walk(content, rows, width);
  if (walk.empty() || height == 0) return shown;
  Cursor c = walk.at(top);
  for (;;) {
    const size_t left = height - shown.size();
    const size_t line_rows = walk.rows_of(c, c.row + left);
    for (size_t r = c.row; r < line_rows && shown.size() < height; ++r) {
      shown.push_back(ShownRow{c.marker, c.line, r});
    }
    if (shown.size() >= height || !walk.has_next(c)) break;
    c = walk.next_start(c);
  }
  rows.trim(content.dropped_lines() + (shown.empty() ? 0 : shown.front().line));
  return shown;
}

}  // namespace kov::tui
