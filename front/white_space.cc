#include "front/white_space.h"

#include <cstddef>

namespace kov::front {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

// The code point of the well-formed sequence of `length` bytes at `p`.
char32_t decode(const unsigned char* p, size_t length) {
  switch (length) {
    case 1:
      return p[0];
    case 2:
      return ((p[0] & 0x1f) << 6) | (p[1] & 0x3f);
    case 3:
      return ((p[0] & 0x0f) << 12) | ((p[1] & 0x3f) << 6) | (p[2] & 0x3f);
    default:
      return ((p[0] & 0x07) << 18) | ((p[1] & 0x3f) << 12) | ((p[2] & 0x3f) << 6) | (p[3] & 0x3f);
  }
}

// Length of the sequence at `text[i]` when it is well-formed and white space; else 0. White
// space characters are at most three bytes long.
size_t white_space_at(std::string_view text, size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data() + i);
  const size_t rest = text.size() - i;
  size_t length = p[0] < 0x80 ? 1 : (p[0] & 0xe0) == 0xc0 ? 2 : (p[0] & 0xf0) == 0xe0 ? 3 : 0;
  if (length == 0 || length > rest) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((p[k] & 0xc0) != 0x80) return 0;
  }
  return is_white_space(decode(p, length)) ? length : 0;
}

// Length of the white space character that ends `text`, or 0.
size_t white_space_before(std::string_view text) {
  for (size_t length = 1; length <= 3 && length <= text.size(); ++length) {
    size_t start = text.size() - length;
    if (white_space_at(text, start) == length) return length;
  }
  return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    size_t length = white_space_at(text, 0);
    if (length == 0) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    size_t length = white_space_before(text);
    if (length == 0) break;
    text.remove_suffix(length);
  }
  return text;
}

}  // namespace kov::front
