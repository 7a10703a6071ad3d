#pragma once
// The operators that chain jobs in a submitted line ("a |?| b"): submission splits at them and
// completion offers no job ids after them.

#include <array>
#include <string_view>

namespace kov::tui {

inline constexpr std::array<std::string_view, 4> kChainOperators = {"|||", "|?|", "->", "~>"};

}  // namespace kov::tui
