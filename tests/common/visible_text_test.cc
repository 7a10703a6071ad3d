#include "common/visible_text.h"

#include <gtest/gtest.h>

namespace kov::common {
namespace {

TEST(VisibleText, ControlCharactersAreShownEscaped) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain text, kept", "plain text, kept"},
      {"two\nlines\tand a tab", "two\nlines\tand a tab"},
      {"back\\slash and \"quotes\"", "back\\slash and \"quotes\""},
      {"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80"},
      // Retitle the window, clear the screen, erase the line and forge another.
      {"\x1B]0;owned\x07", "\\u{1b}]0;owned\\u{7}"},
      {"\x1B[2J\x1B[H", "\\u{1b}[2J\\u{1b}[H"},
      {"oops\r\x1B[KError: fake", "oops\\r\\u{1b}[KError: fake"},
      {std::string("nul\0byte", 8), "nul\\0byte"},
      {"\x01\x08\x0B\x0C\x1F", "\\u{1}\\u{8}\\u{b}\\u{c}\\u{1f}"},
      {"del\x7F", "del\\u{7f}"},
      // C1 controls as characters: U+0085, U+009B (CSI), U+009D (OSC); U+00A0 is printable.
      {"\xC2\x85\xC2\x9B"
       "2J\xC2\x9D",
       "\\u{85}\\u{9b}2J\\u{9d}"},
      {"\xC2\xA0", "\xC2\xA0"},
      // Bytes that are not UTF-8 cannot reach a terminal raw either.
      {"\x9B"
       "2J \xFF",
       "\\x9b2J \\xff"},
  };
  for (const Case& c : cases) EXPECT_EQ(visible_text(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kov::common
