#pragma once
// How much of a text drawing looks at for an area: a cell shows one grapheme of at most
// term::kMaxGraphemeCodePoints code points, so an area of n cells is drawn from the first
// n x kShownBytesPerCell bytes of the text at most (ending on a character boundary). Text further
// on could show only behind that many bytes of what takes no cell (escape sequences, characters of
// width 0, white space dropped at a break); it is not drawn, so that a frame costs in proportion to
// its cells, not to the text behind them.

#include <cstddef>
#include <string_view>

#include "tui/term/rect.h"

namespace kov::tui {

inline constexpr size_t kShownBytesPerCell = 128;

std::string_view shown_bytes(std::string_view text, term::Rect area);

}  // namespace kov::tui
