#pragma once
// A display tab's content as the rows of a body of a given size: lines wrapped only as far as
// the rows asked for need, the wraps kept while the width and the content stay, and positions
// counted in rows for scrolling.
//
// The rows are the marker row "--- {n} earlier lines not kept ---" when lines were dropped from
// the front, then the rows of each kept line. A position names the first row shown: row `row` of
// line `line`, lines numbered over the whole output (dropped ones included), so that output
// appended or dropped does not move it; a line that is no longer kept stands for the marker row.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tui/app/tab_content.h"
#include "tui/term/line_wrap.h"

namespace kov::tui {

struct TabPosition {
  std::uint64_t line = 0;
  size_t row = 0;
  friend bool operator==(const TabPosition&, const TabPosition&) = default;
};

// The wraps of a tab's lines at one width, for the content of one generation. Kept beside the
// content as a cache: drawing and scrolling fill it, nothing else reads it.
class TabRows {
 public:
  // The wrap of kept line `index` of `content` at `width`, with at least `rows` rows when the
  // line has them (SIZE_MAX: all).
  const term::LineWrap& wrap(const TabContent& content, size_t index, std::uint16_t width,
                             size_t rows);
  // Forgets wraps far from line `near` when many are kept.
  void trim(std::uint64_t near);

 private:
  std::uint64_t generation_ = 0;
  std::uint16_t width_ = 0;
  std::map<std::uint64_t, term::LineWrap> wraps_;  // by line number
};

// The marker row's text for `dropped` lines.
std::string dropped_lines_marker(std::uint64_t dropped);

// The first row of a body `height` rows high that shows the content's last row at its bottom (the
// first row of all when the content is shorter).
TabPosition end_position(const TabContent& content, TabRows& rows, std::uint16_t width,
                         std::uint16_t height);
// `position` moved by `delta` rows (down when positive), kept within the content.
TabPosition move_position(const TabContent& content, TabRows& rows, std::uint16_t width,
                          TabPosition position, long delta);
// Whether `a` comes before `b` (the marker row first).
bool position_before(const TabContent& content, TabPosition a, TabPosition b);

// One row as drawn in the body: the marker, or row `row` of kept line `line`.
struct ShownRow {
  bool marker = false;
  size_t line = 0;
  size_t row = 0;
};

// The rows a body of `width` x `height` shows from `top`.
std::vector<ShownRow> shown_rows(const TabContent& content, TabRows& rows, std::uint16_t width,
                                 std::uint16_t height, TabPosition top);

}  // namespace kov::tui
