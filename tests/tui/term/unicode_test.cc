#include "tui/term/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kov::tui::term {
namespace {

TEST(DisplayWidth, CountsWideNarrowAndZeroWidthGraphemes) {
  struct Case {
    std::string text;
    size_t width;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"中文", 4},                                          // wide
      {"\xF0\x9F\x98\x80", 2},                              // emoji
      {"e\xCC\x81", 1},                                     // e + combining acute
      {"\xE2\x80\xA6", 1},                                  // ellipsis (ambiguous)
      {"\xC2\xA1", 1},                                      // inverted exclamation (ambiguous)
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 2},  // man ZWJ woman
      {"\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8", 2},              // flag pair
      {"a\tb\x1b[31mc", 7},                                 // controls count 0, the rest is text
      {"\x7f\xC2\x85", 0},                                  // DEL and C1 NEL
      {"\xE2\x80\x8B", 0},                                  // zero-width space
      {"a\xFF"
       "b",
       3},  // invalid byte: one replacement character
  };
  for (const Case& c : cases) EXPECT_EQ(display_width(c.text), c.width) << c.text;
}

TEST(Graphemes, SplitsClustersAndReplacesInvalidBytes) {
  std::vector<std::string> got;
  for_each_grapheme("ae\xCC\x81\xFF\xE4\xB8\xAD\r\n", [&](std::string_view g, unsigned w) {
    got.push_back(std::string(g) + ":" + std::to_string(w));
  });
  std::vector<std::string> want = {"a:1", "e\xCC\x81:1", "\xEF\xBF\xBD:1", "\xE4\xB8\xAD:2",
                                   "\r\n:0"};
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace kov::tui::term
