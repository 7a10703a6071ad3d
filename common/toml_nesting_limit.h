#pragma once
// A bound on how deeply a TOML document can nest, checked before it is parsed.
//
// The TOML reader walks nested tables recursively, so a key of tens of thousands of dotted parts
// exhausts the stack. Every level of nesting needs a `.`, `[` or `{` in the text, and a header,
// a key or an inline table lies on one line (arrays spanning lines nest at most 256 deep in the
// reader), so a limit on these characters per line keeps every document shallow enough.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kov::common {

inline constexpr size_t max_nesting_marks_per_line = 1000;

struct TextPosition {
  size_t line = 0;    // 1-based
  size_t column = 0;  // 1-based, in characters
};

// Where the first line with more than max_nesting_marks_per_line of `.`, `[` and `{` exceeds
// the limit; none when every line keeps to it. Strings and comments are counted too.
std::optional<TextPosition> find_excess_nesting(std::string_view text);

// What to say about such a line.
std::string excess_nesting_description();

}  // namespace kov::common
