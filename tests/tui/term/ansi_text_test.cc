#include "tui/term/ansi_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "common/white_space.h"
#include "tui/term/buffer.h"
#include "tui/term/unicode.h"
#include "tui/term/widgets.h"

namespace kov::tui::term {
namespace {

// Each line as its spans' texts joined.
std::vector<std::string> plain(const Text& t) {
  std::vector<std::string> out;
  for (const Line& l : t.lines) {
    std::string s;
    for (const Span& sp : l.spans) s += sp.content;
    out.push_back(s);
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(AnsiText, OnlyTextReachesTheLines) {
  struct Case {
    std::string bytes;
    Lines want;
  } cases[] = {
      {"", {}},
      {"one\ntwo", {"one", "two"}},
      {"one\r\ntwo\n", {"one", "two"}},
      {"a\n\nb\n\n", {"a", "", "b", ""}},
      {"\x1b[31mred\x1b[0m plain", {"red plain"}},
      {"a\x1b[2J\x1b[Hb\x1b[?25lc", {"abc"}},
      {"a\x1b]0;title\x07"
       "b\x1b]8;;http://x\x1b\\c",
       {"abc"}},
      {"a\x1bPdcs data\x1b\\b\x1b_apc\x1b\\c", {"abc"}},
      {"a\x1b(Bb\x1b"
       "7c\x1b"
       "8",
       {"abc"}},
      {"bell\x07 bs\x08 del\x7f nul", {"bell bs del nul"}},
      {std::string("a\0b", 3), {"ab"}},
      {"c1\xC2\x9B"
       "31m\xC2\x85"
       "x",
       {"c131mx"}},
      {"bad\xFF\xC3(utf", {"bad\xEF\xBF\xBD\xEF\xBF\xBD(utf"}},
      {"unterminated\x1b[31", {"unterminated"}},
      {"unterminated\x1b]0;title", {"unterminated"}},
      {"\tx\n12\ty\n123456789\tz", {"        x", "12      y", "123456789       z"}},
      {"中\tx", {"中      x"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain(ansi_to_text(c.bytes)), c.want) << testing::PrintToString(c.bytes);
  }
}

TEST(AnsiText, SgrBecomesSpanStyles) {
  Text t = ansi_to_text(
      "\x1b[1;31mA\x1b[22;44mB\x1b[38;5;208mC\x1b[38;2;1;2;3;48:2::4:5:6mD\x1b[39;49mE\x1b[0mF"
      "\x1b[92;103;3;4mG\x1b[mH");
  ASSERT_EQ(t.lines.size(), 1u);
  const std::vector<Span>& s = t.lines[0].spans;
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(s[0].style, fg(Color::Red).add_modifier(Modifier::Bold));
  EXPECT_EQ(s[1].style,
            fg_bg(Color::Red, Color::Blue).remove_modifier(Modifier::Bold | Modifier::Dim));
  EXPECT_EQ(s[2].style.fg, Color::indexed(208));
  EXPECT_EQ(s[3].style.fg, Color::rgb(1, 2, 3));
  EXPECT_EQ(s[3].style.bg, Color::rgb(4, 5, 6));
  EXPECT_EQ(s[4].style.fg, std::nullopt);  // the widget's base colour shows again
  EXPECT_EQ(s[4].style.bg, std::nullopt);
  EXPECT_EQ(s[5].style, Style{});
  EXPECT_EQ(s[6].style, fg_bg(Color::LightGreen, Color::LightYellow)
                            .add_modifier(Modifier::Italic | Modifier::Underlined));
  EXPECT_EQ(s[7].content, "H");
  EXPECT_EQ(s[7].style, Style{});
  // Equal styles share one span; styles carry over line ends.
  Text u = ansi_to_text("\x1b[32ma\x1b[32mb\nc");
  ASSERT_EQ(u.lines.size(), 2u);
  EXPECT_EQ(u.lines[0].spans.size(), 1u);
  EXPECT_EQ(u.lines[1].spans[0].style.fg, Color::Green);
}

TEST(AnsiText, StopsAfterTheLinesAsked) {
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "line\n";
  EXPECT_EQ(ansi_to_text(many, 3).lines.size(), 3u);
  EXPECT_EQ(ansi_to_text(many).lines.size(), 1000u);
}

TEST(AnsiText, RandomBytesNeverPutAControlCharacterInACell) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    int n = static_cast<int>(rng() % 200);
    for (int i = 0; i < n; ++i) {
      static constexpr char kAlphabet[] =
          "\x1b[]P_\\;m31\x07\t\n\r\x00\x7f\xC2\x9B\x85\xE4\xB8\xAD\xF0\x9F\x98\x80"
          "ab ";
      bytes += rng() % 4 ? kAlphabet[rng() % (sizeof kAlphabet - 1)] : char(rng());
    }
    Buffer b(Rect{0, 0, 17, 12});
    render(Paragraph{ansi_to_text(bytes), Style{}, round % 2 == 0}, b.area(), b);
    for (const Cell& c : b.cells()) {
      ASSERT_TRUE(common::is_valid_utf8(c.symbol())) << testing::PrintToString(bytes);
      common::for_each_code_point(c.symbol(), [&](char32_t cp, size_t, size_t) {
        EXPECT_FALSE(is_control(cp)) << testing::PrintToString(bytes);
      });
    }
  }
}

}  // namespace
}  // namespace kov::tui::term
