/*
 * Splits UTF-8 text into grapheme clusters and measures them in terminal columns, using utf8proc
 * for break rules and character widths. display_width adds up what for_each_grapheme reports
 * cluster by cluster.
 */
#include "tui/term/unicode.h"

#include <utf8proc.h>

#include "common/white_space.h"

namespace kov::tui::term {

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

namespace {

bool is_regional_indicator(char32_t c) {
  return c >= 0x1F1E6 && c <= 0x1F1FF;
}

}  // namespace

unsigned grapheme_width(std::string_view grapheme) {
  unsigned width = 0;
  unsigned regional = 0;
  bool control = false;
  common::for_each_code_point(grapheme, [&](char32_t c, size_t, size_t) {
    if (is_control(c)) control = true;
    if (is_regional_indicator(c)) ++regional;
    unsigned w = static_cast<unsigned>(utf8proc_charwidth(static_cast<utf8proc_int32_t>(c)));
    // The widest code point counts, not the sum: "e" with a combining accent is max(1, 0) = 1.
    if (w > width) width = w;
  });
  if (control) return 0;
  if (regional >= 2) return 2;  // a flag
  return width > 2 ? 2 : width;
}

size_t next_grapheme_length(std::string_view text) {
  if (text.empty()) return 0;
  size_t len = 0;
  char32_t first = common::decode_code_point(text, 0, &len);
  // Length 1 tells an invalid byte from a real U+FFFD, which takes three bytes in UTF-8.
  if (first == 0xFFFD && len == 1 && static_cast<unsigned char>(text[0]) >= 0x80) return 1;
  utf8proc_int32_t state = 0;
  utf8proc_int32_t prev = static_cast<utf8proc_int32_t>(first);
  size_t pos = len;
  for (size_t code_points = 1; pos < text.size() && code_points < kMaxGraphemeCodePoints;
       ++code_points) {
    size_t n = 0;
    char32_t c = common::decode_code_point(text, pos, &n);
    if (c == 0xFFFD && n == 1 && static_cast<unsigned char>(text[pos]) >= 0x80) break;
    // `state` must live through the whole loop: flag pairs and joined emoji depend on more than
    // the two neighbouring code points.
    if (utf8proc_grapheme_break_stateful(prev, static_cast<utf8proc_int32_t>(c), &state)) break;
    prev = static_cast<utf8proc_int32_t>(c);
    pos += n;
  }
  return pos;
}

size_t display_width(std::string_view text) {
  size_t total = 0;
  for_each_grapheme(text, [&](std::string_view, unsigned w) { total += w; });
  return total;
}

}  // namespace kov::tui::term
