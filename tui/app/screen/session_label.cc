/*
 * Walks the name by code point rather than by byte, so the cut never splits a multi-byte
 * character.
 */
#include "tui/app/screen/session_label.h"

#include "common/white_space.h"

namespace kov::tui {

namespace {
constexpr size_t kShownCharacters = 20;
}

std::string session_label(std::string_view name) {
  size_t pos = 0;
  size_t chars = 0;
  while (pos < name.size() && chars < kShownCharacters) {
    size_t len = 1;
    common::decode_code_point(name, pos, &len);
    pos += len;
    ++chars;
  }
  // A name of exactly 20 characters ends here uncut; a 21st brings the ellipsis.
  if (pos >= name.size()) return "session:" + std::string(name);
  return "session:" + std::string(name.substr(0, pos)) + "\u2026";
}

}  // namespace kov::tui
