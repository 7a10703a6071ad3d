#include "tui/app/state/tabs/tab_rows.h"

namespace kov::tui {

const term::LineWrap& TabRows::wrap(const TabContent& content, size_t index, std::uint16_t width,
                                    size_t rows) {
  if (generation_ != content.generation() || width_ != width) {
    wraps_.clear();
    generation_ = content.generation();
    width_ = width;
  }
  auto [it, fresh] = wraps_.try_emplace(index, width);
  it->second.extend(content.line(index), !content.line_open(index), rows);
  return it->second;
}

term::LineView marker_line(const std::string& marker) {
  return term::LineView{marker, {}};
}

term::LineWrap marker_wrap(const std::string& marker, std::uint16_t width, size_t rows) {
  term::LineWrap wrap(width);
  wrap.extend(marker_line(marker), true, rows);
  return wrap;
}

std::vector<ShownRow> shown_rows(const TabContent& content, TabRows& rows, std::uint16_t width,
                                 std::uint16_t height) {
  std::vector<ShownRow> shown;
  for (size_t line = 0; shown.size() < height && line < content.line_count(); ++line) {
    const size_t left = height - shown.size();
    const size_t line_rows = rows.wrap(content, line, width, left).rows().size();
    for (size_t r = 0; r < line_rows && shown.size() < height; ++r) {
      shown.push_back(ShownRow{false, line, r});
    }
  }
  if (shown.size() < height && content.later_lines() > 0) {
    const size_t left = height - shown.size();
    const size_t marker_rows =
        marker_wrap(later_lines_marker(content.later_lines()), width, left).rows().size();
    for (size_t r = 0; r < marker_rows && r < left; ++r) shown.push_back(ShownRow{true, 0, r});
  }
  return shown;
}

}  // namespace kov::tui
