/*
 * Finds white space in UTF-8 text by decoding it one code point at a time. Trimming and splitting
 * both run on for_each_code_point, which calls decode_code_point and hands over byte offsets.
 * Their results are views into the caller's text, so that text must outlive them.
 */
#include "common/white_space.h"

#include "common/utf8.h"

namespace kov::common {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

char32_t decode_code_point(std::string_view text, size_t pos, size_t* len) {
  std::string_view rest = text.substr(pos);
  size_t n = common::utf8_sequence_length(rest);
  if (n == 0) {
    *len = 1;
    return 0xFFFD;
  }
  *len = n;
  const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
  switch (n) {
    case 1:
      return p[0];
    case 2:
      // The masks strip the length and continuation marks: C3 A9 gives 3 << 6 | 0x29, which is
      // U+00E9.
      return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3:
      return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    default:
      return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
             (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
  }
}

std::string_view trim_white_space(std::string_view text) {
  // `begin` at the text's size means no word character was seen yet. For "  a b " it becomes 2 and
  // `end` finishes at 5, which keeps "a b" with its inner space.
  size_t begin = text.size();
  size_t end = 0;
  for_each_code_point(text, [&](char32_t c, size_t pos, size_t len) {
    if (is_white_space(c)) return;
    if (begin == text.size()) begin = pos;
    end = pos + len;
  });
  if (begin == text.size()) return text.substr(text.size());
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = std::string_view::npos;
  for_each_code_point(text, [&](char32_t c, size_t pos, size_t) {
    if (is_white_space(c)) {
      // `start` is npos outside a word, so a run of several spaces adds no empty word.
      if (start != std::string_view::npos) words.push_back(text.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = pos;
    }
  });
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

}  // namespace kov::common
