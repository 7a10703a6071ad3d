/*
 * Checks the conversion of terminal output bytes into styled lines, in one call through
 * ansi_to_text and piece by piece through AnsiConverter. The one-shot result is pinned by tables
 * first and then serves as the reference for the converter: a text cut into pieces must give the
 * same spans and styles as the whole. One helper reduces a Text to bare strings, another rebuilds
 * a Text from a converter, and a third compares two of them span by span. Random input is also
 * drawn into a Buffer, to check what reaches the cells.
 */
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
  // Styles and span boundaries are lost here, so a comparison through this helper says nothing
  // about them.
  std::vector<std::string> out;
  for (const Line& l : t.lines) {
    std::string s;
    for (const Span& sp : l.spans) s += sp.content;
    out.push_back(s);
  }
  return out;
}

using Lines = std::vector<std::string>;

// Escape sequences and control strings vanish whole, even when unterminated, but a C1 control
// encoded in UTF-8 vanishes alone: after \xC2\x9B the "31m" stays as text. A final line feed opens
// no extra line, so "a\n\nb\n\n" gives four lines. Tabs fill up to the next multiple of eight
// columns, counted in display width: "12" gets 6 spaces, "123456789" gets 7, and the two-column 中
// gets 6.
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
    EXPECT_EQ(plain(ansi_to_text(c.bytes)), c.want) << ::testing::PrintToString(c.bytes);
  }
}

// One letter follows each style change, so the letters A to H fall into eight spans whose indexes
// match the sequences in order.
TEST(AnsiText, SgrBecomesSpanStyles) {
  Text t = ansi_to_text(
      "\x1b[1;31mA\x1b[22;44mB\x1b[38;5;208mC\x1b[38;2;1;2;3;48:2::4:5:6mD\x1b[39;49mE\x1b[0mF"
      "\x1b[92;103;3;4mG\x1b[mH");
  ASSERT_EQ(t.lines.size(), 1u);
  const std::vector<Span>& s = t.lines[0].spans;
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(s[0].style, fg(Color::Red).add_modifier(Modifier::Bold));
  // SGR 22 is kept as an explicit removal of Bold and Dim, not just as their absence, while the
  // red of the sequence before it carries over.
  EXPECT_EQ(s[1].style,
            fg_bg(Color::Red, Color::Blue).remove_modifier(Modifier::Bold | Modifier::Dim));
  EXPECT_EQ(s[2].style.fg, Color::indexed(208));
  EXPECT_EQ(s[3].style.fg, Color::rgb(1, 2, 3));
  // The background comes in the colon form 48:2::4:5:6, whose empty field must be skipped and not
  // read as the red value.
  EXPECT_EQ(s[3].style.bg, Color::rgb(4, 5, 6));
  EXPECT_EQ(s[4].style.fg, std::nullopt);  // the widget's base colour shows again
  EXPECT_EQ(s[4].style.bg, std::nullopt);
  // A full reset also forgets the removal that SGR 22 left behind, so the style equals a default
  // one.
  EXPECT_EQ(s[5].style, Style{});
  EXPECT_EQ(s[6].style, fg_bg(Color::LightGreen, Color::LightYellow)
                            .add_modifier(Modifier::Italic | Modifier::Underlined));
  EXPECT_EQ(s[7].content, "H");
  // An SGR sequence without parameters resets just as 0 does.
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
  // The limit cuts the result to the first 3 of 1000 lines; without it, the last line feed must
  // not add a 1001st.
  EXPECT_EQ(ansi_to_text(many, 3).lines.size(), 3u);
  EXPECT_EQ(ansi_to_text(many).lines.size(), 1000u);
}

TEST(AnsiText, RandomBytesNeverPutAControlCharacterInACell) {
  // The fixed seed repeats the same inputs on each run, so a failing round can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    int n = static_cast<int>(rng() % 200);
    for (int i = 0; i < n; ++i) {
      static constexpr char kAlphabet[] =
          "\x1b[]P_\\;m31\x07\t\n\r\x00\x7f\xC2\x9B\x85\xE4\xB8\xAD\xF0\x9F\x98\x80"
          "ab ";
      // Three bytes in four come from the alphabet, the rest are arbitrary. The "- 1" leaves out
      // the literal's closing NUL, while the \x00 written inside it can still be drawn.
      bytes += rng() % 4 ? kAlphabet[rng() % (sizeof kAlphabet - 1)] : char(rng());
    }
    Buffer b(Rect{0, 0, 17, 12});
    // The last Paragraph field flips each round, so both of its settings are drawn with random
    // text.
    render(Paragraph{ansi_to_text(bytes), Style{}, round % 2 == 0}, b.area(), b);
    for (const Cell& c : b.cells()) {
      // The symbol has to be valid UTF-8 before it is walked by code point; a failure here leaves
      // the test at once.
      ASSERT_TRUE(common::is_valid_utf8(c.symbol())) << ::testing::PrintToString(bytes);
      common::for_each_code_point(c.symbol(), [&](char32_t cp, size_t, size_t) {
        EXPECT_FALSE(is_control(cp)) << ::testing::PrintToString(bytes);
      });
    }
  }
}

// The lines of a converter, the open one included, as spans.
Text converted(const AnsiConverter& c) {
  Text t;
  for (size_t i = 0; i < c.line_count(); ++i) t.lines.push_back(to_line(c.line(i)));
  return t;
}

// The ASSERTs keep the indexing below in range, but they return from this helper alone. A caller
// that wants to stop must ask HasFailure itself.
void expect_same(const Text& got, const Text& want, const std::string& what) {
  ASSERT_EQ(got.lines.size(), want.lines.size()) << what;
  for (size_t i = 0; i < want.lines.size(); ++i) {
    const std::vector<Span>& g = got.lines[i].spans;
    const std::vector<Span>& w = want.lines[i].spans;
    ASSERT_EQ(g.size(), w.size()) << what << " line " << i;
    for (size_t j = 0; j < w.size(); ++j) {
      EXPECT_EQ(g[j].content, w[j].content) << what << " line " << i;
      EXPECT_EQ(g[j].style, w[j].style) << what << " line " << i;
    }
  }
}

// The inputs place cuts inside colour parameters, control strings, multi-byte characters, flag
// pairs, combining accents, \r\n and tab stops. Some end in the middle of a sequence.
TEST(AnsiConverter, TheSameLinesHoweverTheTextIsCut) {
  const std::string inputs[] = {
      "\x1b[1;31mred\x1b[0m plain\n\x1b[38;5;208mC\x1b[38;2;1;2;3;48:2::4:5:6mD\x1b[39;49mE\n",
      "a\x1b[2J\x1b[Hb\x1b[?25lc\x1b]0;title\x07"
      "d\x1b]8;;http://x\x1b\\e\x1bPdcs\x1b\\f\x1b_apc\x1b\\g\x1b(Bh\x1b"
      "7i",
      "\xE4\xB8\xAD\xF0\x9F\x98\x80\xC3\xA9\xE2\x82\xAC|\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 e\xCC\x81",
      "bad\xFF\xC3(utf \xE2\x82 \xF0\x9F\x98 \xED\xA0\x80 \xC0\xAF end",
      "c1\xC2\x9B"
      "31m\xC2\x85x\xC2\xA0y",
      "one\r\ntwo\rthree\n\n\x1b[31m\n\r",
      "\tx\n12\ty\n\xE4\xB8\xAD\tz\x1b[32m\t\xF0\x9F\x98\x80\t.\x1b[0m\te\xCC\x81\t|",
      "broken\x1b[31\nnext\x1b[1;\x1b[32mgreen\x1b]unterminated\nstill\x07"
      "after",
      "esc at end\x1b",
      "cut sequence at end \xE2\x82",
  };
  for (const std::string& input : inputs) {
    const Text whole = ansi_to_text(input);
    // Every way of cutting the text into three pieces.
    for (size_t i = 0; i <= input.size(); ++i) {
      // Starting j at i allows empty pieces too. An input of n bytes gives (n+1)(n+2)/2 cuts: 78
      // for the 11 bytes of "esc at end\x1b".
      for (size_t j = i; j <= input.size(); ++j) {
        AnsiConverter c;
        c.feed(std::string_view(input).substr(0, i));
        c.feed(std::string_view(input).substr(i, j - i));
        c.feed(std::string_view(input).substr(j));
        // The converter holds back an unfinished sequence in case more follows, so it must be told
        // that the input has ended before its lines are compared.
        c.finish();
        expect_same(converted(c), whole,
                    ::testing::PrintToString(input) + " cut at " + std::to_string(i) + ", " +
                        std::to_string(j));
        // The first bad cut is enough; going on would print a failure for a great many others.
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST(AnsiConverter, WhatAPieceLeavesOpenShowsNothingYet) {
  struct Case {
    std::string piece;
    Lines want;
  } cases[] = {
      {"a\x1b[3", {"a"}},                // an escape sequence, until it ends
      {"a\x1b]0;ti", {"a"}},             // a string
      {"a\xE2\x82", {"a"}},              // a UTF-8 sequence, until the next piece completes it
      {"a\n", {"a"}},                    // a line feed adds no line of its own
      {"a\n\r", {"a", ""}},              // anything else after it does
      {"\xE2\x82\n", {"\xEF\xBF\xBD"}},  // a control byte ends a cut sequence
  };
  for (const Case& c : cases) {
    AnsiConverter converter;
    // There is no finish() after this, since the table describes the state between two pieces.
    converter.feed(c.piece);
    EXPECT_EQ(plain(converted(converter)), c.want) << ::testing::PrintToString(c.piece);
  }
}

TEST(AnsiConverter, AMillionLinesInChunksAsInOnePiece) {
  std::string output;
  for (int i = 0; i < 1'000'000; ++i) {
    // Lines take 16 to 21 bytes as the number grows from one digit to six, so the 65536-byte
    // chunks below end at varying places within a line.
    output += "\x1b[3" + std::to_string(i % 8) + "m" + std::to_string(i) + "\x1b[0m\tline\n";
  }
  AnsiConverter chunked;
  for (size_t at = 0; at < output.size(); at += 65536) {
    chunked.feed(std::string_view(output).substr(at, 65536));
  }
  AnsiConverter whole;
  whole.feed(output);
  ASSERT_EQ(chunked.line_count(), 1'000'000u);
  ASSERT_EQ(whole.line_count(), 1'000'000u);
  // The totals cover the whole output, so they can reveal a difference outside the four lines
  // looked at below.
  EXPECT_EQ(chunked.lines().text_bytes(), whole.lines().text_bytes());
  EXPECT_EQ(chunked.lines().run_count(), whole.lines().run_count());
  for (size_t i : {size_t(0), size_t(7), size_t(123'456), size_t(999'999)}) {
    const std::string number = std::to_string(i);
    // The tab pads the number to column 8: 123456 is followed by 2 spaces, 0 by 7.
    EXPECT_EQ(chunked.line(i).text, number + std::string(8 - number.size(), ' ') + "line");
    ASSERT_EQ(chunked.line(i).runs.size(), 2u);
    // SGR 30 to 37 correspond to kinds 1 to 8. The sampled lines leave remainders 0 and 7, the two
    // ends of that range.
    EXPECT_EQ(chunked.line(i).runs[0].style.fg, (Color{Color::Kind(1 + i % 8)}));
    EXPECT_EQ(chunked.lines().source(i), whole.lines().source(i));
  }
}

}  // namespace
}  // namespace kov::tui::term
