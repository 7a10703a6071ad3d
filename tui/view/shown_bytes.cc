#include "tui/view/shown_bytes.h"

#include "common/utf8.h"

namespace kov::tui {

std::string_view shown_bytes(std::string_view text, term::Rect area) {
  const size_t most = size_t(area.width) * area.height * kShownBytesPerCell;
  if (text.size() <= most) return text;
  // Not inside a character: back to the start of a sequence that would run past the cut.
  size_t cut = most;
  for (size_t back = 1; back <= 3 && back <= cut; ++back) {
    const size_t length = common::utf8_sequence_length(text.substr(cut - back));
    if (length > back) {
      cut -= back;
      break;
    }
  }
  return text.substr(0, cut);
}

}  // namespace kov::tui
