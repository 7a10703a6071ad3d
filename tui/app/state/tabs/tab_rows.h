#pragma once
// A display tab's content as the rows of a body of a given size, from its first row: lines wrapped
// only as far as the rows shown need, the wraps kept while the width and the content stay.
//
// The rows are the marker row "--- {n} earlier lines not kept ---" when lines were dropped from
// the front, then the rows of each kept line.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tui/app/state/tabs/tab_content.h"
#include "tui/term/line_wrap.h"

namespace kov::tui {

// The wraps of a tab's lines at one width, for the content of one generation. Kept beside the
// content as a cache: drawing fills it, nothing else reads it. It holds the wraps of the lines a
// body has shown from the first kept line on (lines dropped from the front take theirs along), so
// no more than the rows of the tallest body drawn.
class TabRows {
 public:
  // The wrap of kept line `index` of `content` at `width`, with at least `rows` rows when the
  // line has them (SIZE_MAX: all).
  const term::LineWrap& wrap(const TabContent& content, size_t index, std::uint16_t width,
                             size_t rows);

 private:
  std::uint64_t generation_ = 0;
  std::uint16_t width_ = 0;
  std::map<std::uint64_t, term::LineWrap> wraps_;  // by line number over the whole output
};

// The marker row's text for `dropped` lines.
std::string dropped_lines_marker(std::uint64_t dropped);

// One row as drawn in the body: the marker, or row `row` of kept line `line`.
struct ShownRow {
  bool marker = false;
  size_t line = 0;
  size_t row = 0;
};

// The rows a body of `width` x `height` shows: the content's first `height` rows.
std::vector<ShownRow> shown_rows(const TabContent& content, TabRows& rows, std::uint16_t width,
                                 std::uint16_t height);

}  // namespace kov::tui
