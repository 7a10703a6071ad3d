#include "tui/app/state/tabs/tab_rows.h"

#include <fmt/format.h>

namespace kov::tui {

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

std::string dropped_lines_marker(std::uint64_t dropped) {
  return fmt::format("--- {} earlier lines not kept ---", dropped);
}

std::vector<ShownRow> shown_rows(const TabContent& content, TabRows& rows, std::uint16_t width,
                                 std::uint16_t height) {
  std::vector<ShownRow> shown;
  if (height == 0) return shown;
  if (content.dropped_lines() > 0) shown.push_back(ShownRow{true, 0, 0});
  for (size_t line = 0; shown.size() < height && line < content.line_count(); ++line) {
    const size_t left = height - shown.size();
    const size_t line_rows = rows.wrap(content, line, width, left).rows().size();
    for (size_t r = 0; r < line_rows && shown.size() < height; ++r) {
      shown.push_back(ShownRow{false, line, r});
    }
  }
  return shown;
}

}  // namespace kov::tui
