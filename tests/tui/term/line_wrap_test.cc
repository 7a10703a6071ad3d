#include "tui/term/line_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/term/ansi_text.h"
#include "tui/term/widgets.h"

namespace kov::tui::term {
namespace {

// The rows' texts, as drawn: each row of `wrap` drawn into a buffer of its width.
std::vector<std::string> drawn_rows(const LineWrap& wrap, LineView line) {
  std::vector<std::string> rows;
  for (size_t r = 0; r < wrap.rows().size(); ++r) {
    Buffer buffer(Rect{0, 0, wrap.width(), 1});
    wrap.draw_row(line, r, 0, 0, Style{}, buffer);
    std::string text;
    for (const Cell& cell : buffer.cells()) text += cell.symbol();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(text);
  }
  return rows;
}

TEST(LineWrap, RowsAsAParagraphWrapsThem) {
  struct Case {
    std::string text;
    std::uint16_t width;
    std::vector<std::string> rows;
  } cases[] = {
      {"aaaa bbbb cccc", 9, {"aaaa bbbb", "cccc"}},
      {"abcdefghijk xy", 4, {"abcd", "efgh", "ijk", "xy"}},
      {"   indented words", 6, {"   ind", "ented", "words"}},
      {"word     spaces", 7, {"word", "spaces"}},
      {"trailing   ", 9, {"trailing", ""}},  // the second row holds two spaces
      {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 x",
       3,
       {"\xE4\xB8\xAD", "\xE6\x96\x87", "\xE5\xAD\x97", "x"}},
      {"", 5, {""}},
  };
  for (const Case& c : cases) {
    AnsiConverter converter;
    converter.feed(c.text);
    LineWrap wrap(c.width);
    wrap.finish(converter.line(0), true);
    EXPECT_EQ(drawn_rows(wrap, converter.line(0)), c.rows) << c.text;
  }
}

TEST(LineWrap, AGrowingLineWrapsAsTheWholeLine) {
  const std::string inputs[] = {
      "one two\x1b[31mthree four\x1b[0m five  six   seven eight",
      "   lead then averyveryverylongwordthatwraps and\x1b[1m bold\x1b[0m end   ",
      "\xE4\xB8\xAD\xE6\x96\x87 e\xCC\x81\xCC\x81 \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 "
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 \xE3\x80\x80\xE3\x80\x80x\xE3\x80\x80y",
  };
  for (const std::string& input : inputs) {
    for (std::uint16_t width : {1, 2, 3, 5, 8, 13}) {
      // Every cut of the line into two appends (also between a character and the marks after it).
      for (size_t cut = 0; cut <= input.size(); ++cut) {
        AnsiConverter converter;
        LineWrap growing(width);
        converter.feed(std::string_view(input).substr(0, cut));
        growing.extend(converter.line(0), false, cut % 3);  // lazily, a few rows at most
        growing.finish(converter.line(0), false);
        converter.feed(std::string_view(input).substr(cut));
        growing.finish(converter.line(0), true);
        LineWrap whole(width);
        whole.finish(converter.line(0), true);
        ASSERT_EQ(growing.rows(), whole.rows())
            << ::testing::PrintToString(input) << " width " << width << " cut " << cut;
      }
    }
  }
}

TEST(LineWrap, AMegabyteLineIsWrappedOnlyAsFarAsAsked) {
  std::string line;
  while (line.size() < 2'000'000) line += "lorem ipsum dolor sit amet consectetur ";
  AnsiConverter converter;
  converter.feed(line);
  LineWrap wrap(118);
  wrap.extend(converter.line(0), true, 40);
  EXPECT_GE(wrap.rows().size(), 40u);
  EXPECT_LT(wrap.rows().size(), 42u);
  EXPECT_FALSE(wrap.at_end());
  wrap.finish(converter.line(0), true);
  EXPECT_TRUE(wrap.at_end());
  EXPECT_GT(wrap.rows().size(), 2'000'000u / 118);
  EXPECT_EQ(wrap.rows().back().end, converter.line(0).text.size());

  // The same line arriving in 4 KiB pieces, wrapped after each: the same rows.
  AnsiConverter pieces;
  LineWrap growing(118);
  for (size_t at = 0; at < line.size(); at += 4096) {
    pieces.feed(std::string_view(line).substr(at, 4096));
    growing.finish(pieces.line(0), false);
  }
  growing.finish(pieces.line(0), true);
  EXPECT_EQ(growing.rows(), wrap.rows());
}

// While a line can still grow, white space at its end is placed as at a break: what the row has
// no room for is dropped (the cells are blank either way, and nothing follows the open line);
// once the line is complete, it is kept like leading space, as a whole line's.
TEST(LineWrap, WhiteSpaceAtTheEndOfAnOpenLineIsPlacedAsAtABreak) {
  AnsiConverter converter;
  converter.feed("word" + std::string(40, ' '));
  LineWrap wrap(9);
  wrap.finish(converter.line(0), false);
  EXPECT_EQ(drawn_rows(wrap, converter.line(0)), (std::vector<std::string>{"word"}));
  EXPECT_TRUE(wrap.at_end());
  wrap.finish(converter.line(0), true);
  LineWrap whole(9);
  whole.finish(converter.line(0), true);
  EXPECT_EQ(wrap.rows(), whole.rows());
  EXPECT_EQ(whole.rows().size(), 5u);
}

// Graphemes of width 0 between characters take no room and are not drawn; drawing passes over
// them at once.
TEST(LineWrap, ZeroWidthGraphemesTakeNoRoom) {
  std::string zero_width;
  for (int i = 0; i < 10000; ++i) zero_width += "\xE2\x80\x8B";  // zero-width space
  AnsiConverter converter;
  converter.feed("ab" + zero_width + "c d" + zero_width + " efgh" + zero_width);
  LineWrap wrap(5);
  wrap.finish(converter.line(0), true);
  EXPECT_EQ(drawn_rows(wrap, converter.line(0)), (std::vector<std::string>{"abc d", "efgh"}));
}

}  // namespace
}  // namespace kov::tui::term
