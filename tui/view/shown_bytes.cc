#include "tui/view/shown_bytes.h"

#include "common/utf8.h"

namespace kov::tui {

std::string_view shown_bytes(std::string_view text, term::Rect area) {
  const size_t most = size_t(area.width) * area.height * kShownBytesPerCell;
  if (text.size() <= most) return text;
  // Not inside a character: back to the start of a sequence that would run past the cut.
  return text.substr(0, common::character_start(text, most));
}

}  // namespace kov::tui
