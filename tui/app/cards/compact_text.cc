/*
 * Builds the short texts that cards show: one function collapses white space and caps the length,
 * the other stacks warnings above a text.
 */
#include "tui/app/cards/compact_text.h"

#include "common/white_space.h"

namespace kov::tui {

namespace {
constexpr size_t kCompactLimit = 96;
}

std::string compact_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t characters = 0;
  bool cut = false;
  for (std::string_view word : common::split_white_space(text)) {
    if (!out.empty()) {
      // Another word follows, so text is being dropped; a result of exactly 96 characters with
      // nothing after it gets no dots.
      if (characters == kCompactLimit) {
        cut = true;
        break;
      }
      out.push_back(' ');
      ++characters;
    }
    size_t pos = 0;
    while (pos < word.size()) {
      if (characters == kCompactLimit) {
        cut = true;
        break;
      }
      // Stepping by whole code points keeps a multi-byte character from being split at the limit.
      size_t len = 0;
      common::decode_code_point(word, pos, &len);
      out.append(word.substr(pos, len));
      pos += len;
      ++characters;
    }
    if (cut) break;
  }
  if (cut) out += "...";
  return out;
}

std::string join_warnings(const std::vector<std::string>& warnings, std::string_view text) {
  if (warnings.empty()) return std::string(text);
  std::string out;
  for (size_t i = 0; i < warnings.size(); ++i) {
    if (i > 0) out.push_back('\n');
    out += warnings[i];
  }
  if (!text.empty()) {
    out += "\n\n";
    out += text;
  }
  return out;
}

}  // namespace kov::tui
