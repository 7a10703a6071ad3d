#pragma once
// How many times `word` occurs in `text` (a log, a screen's bytes), each place it starts counted.

#include <cstddef>
#include <string_view>

namespace kov::common::testing {

inline std::size_t count_of(std::string_view text, std::string_view word) {
  std::size_t n = 0;
  for (std::size_t pos = text.find(word); pos != std::string_view::npos;
       pos = text.find(word, pos + 1)) {
    ++n;
  }
  return n;
}

}  // namespace kov::common::testing
