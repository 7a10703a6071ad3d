/*
 * Scans TOML text once and stops at the first character that takes a line past the nesting limit.
 */
#include "common/toml_nesting_limit.h"

#include <fmt/format.h>

#include "common/utf8.h"

namespace kov::common {

std::optional<TextPosition> find_excess_nesting(std::string_view text) {
  TextPosition position{1, 1};
  size_t marks = 0;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') {
      ++position.line;
      position.column = 1;
      marks = 0;
      ++i;
      continue;
    }
    // The 1000th mark on a line passes and the 1001st is reported: in a line of dots alone, at
    // column 1001.
    if ((c == '.' || c == '[' || c == '{') && ++marks > max_nesting_marks_per_line) {
      return position;
    }
    size_t invalid = 1;
    size_t length = common::utf8_sequence_length(text.substr(i), &invalid);
    // A malformed sequence is skipped by the length in `invalid` and counts as one column.
    i += length ? length : invalid;
    ++position.column;
  }
  return std::nullopt;
}

std::string excess_nesting_description() {
  return fmt::format(
      "more than {} `.`, `[` and `{{` on one line; the document would nest too deeply",
      max_nesting_marks_per_line);
}

}  // namespace kov::common
