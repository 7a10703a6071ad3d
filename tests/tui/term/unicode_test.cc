#include "tui/term/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/term/buffer.h"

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

// A cluster holds at most kMaxGraphemeCodePoints code points: the marks past them start
// clusters of width 0, which are not drawn, so a cell never holds more, whatever a job prints.
TEST(Graphemes, AClusterEndsAfterItsMostCodePoints) {
  std::string marks;
  for (int i = 0; i < 1000; ++i) marks += "\xCC\x81";
  const std::string text = "e" + marks + "x";
  const size_t first = 1 + 2 * (kMaxGraphemeCodePoints - 1);
  EXPECT_EQ(next_grapheme_length(text), first);
  EXPECT_EQ(next_grapheme_length(std::string_view(text).substr(first)), 2 * kMaxGraphemeCodePoints);
  EXPECT_EQ(display_width(text), 2u);
  // Under the most, a cluster is whole: a family of four with skin tones (11 code points).
  const std::string family =
      "\xF0\x9F\x91\xA8\xF0\x9F\x8F\xBB\xE2\x80\x8D\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBB\xE2\x80\x8D"
      "\xF0\x9F\x91\xA7\xF0\x9F\x8F\xBB\xE2\x80\x8D\xF0\x9F\x91\xA6\xF0\x9F\x8F\xBB";
  EXPECT_EQ(next_grapheme_length(family + "x"), family.size());

  Buffer buffer(Rect{0, 0, 4, 1});
  buffer.set_string(0, 0, text, Style{});
  EXPECT_EQ(buffer.cell(0, 0).symbol(), text.substr(0, first));
  EXPECT_EQ(buffer.cell(1, 0).symbol(), "x");
}

}  // namespace
}  // namespace kov::tui::term
