/*
 * Checks the grid of cells that text is drawn into, and the Style and Rect arithmetic used with
 * it. Text is written through set_string and set_line, styles are laid over it with set_style, and
 * the cells are read back one by one or as a joined row. The cases hold the buffer to three rules:
 * a wide grapheme is stored whole over two cells or not at all, a control character never becomes
 * a symbol, and a style changes just the fields it sets.
 */
#include "tui/term/buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace kov::tui::term {
namespace {

// The symbols of row y joined (a wide symbol is followed by its covered cell's " ").
std::string row(const Buffer& b, uint16_t y) {
  std::string out;
  for (uint16_t x = b.area().left(); x < b.area().right(); ++x) out += b.cell(x, y).symbol();
  return out;
}

TEST(Buffer, StartsBlankAndWritesWithinLimits) {
  Buffer b(Rect{0, 0, 6, 2});
  EXPECT_EQ(row(b, 0), "      ");
  // The result is the column after the last one written: five letters fit from column 1, so it is
  // 6.
  EXPECT_EQ(b.set_string(1, 0, "hello world", Style{}), 6);
  EXPECT_EQ(row(b, 0), " hello");
  EXPECT_EQ(b.set_string(0, 1, "abcdef", Style{}, 3), 3);
  EXPECT_EQ(row(b, 1), "abc   ");
  // Outside the area nothing happens.
  EXPECT_EQ(b.set_string(0, 2, "x", Style{}), 0);
  // A start outside the area writes nothing and comes back unchanged.
  EXPECT_EQ(b.set_string(9, 0, "x", Style{}), 9);
}

// A grapheme that does not fit ends the write, even if a narrower one after it would fit: with a
// limit of 3, "ab中cd" stops at column 2 and "c" is not tried.
TEST(Buffer, WideGraphemesTakeTwoCellsAndAreNotDrawnWhenTheyDoNotFit) {
  struct Case {
    uint16_t x;
    std::string text;
    uint16_t max_width;
    std::string want;
    uint16_t end;
  } cases[] = {
      {0, "中a", 0xffff, "中 a   ", 3},
      {3, "a中b", 0xffff, "   a中 ", 6},
      {4, "a中", 0xffff, "    a ", 5},  // the wide grapheme does not fit at the edge
      {0, "ab中cd", 3, "ab    ", 2},    // nor within the width limit; writing stops there
      {0, "\xF0\x9F\x98\x80!", 0xffff, "\xF0\x9F\x98\x80 !   ", 3},
  };
  for (const Case& c : cases) {
    Buffer b(Rect{0, 0, 6, 1});
    EXPECT_EQ(b.set_string(c.x, 0, c.text, Style{}, c.max_width), c.end) << c.text;
    EXPECT_EQ(row(b, 0), c.want) << c.text;
  }
}

TEST(Buffer, OverwritingHalfOfAWideGraphemeBlanksTheOtherHalf) {
  Buffer b(Rect{0, 0, 6, 1});
  b.set_string(0, 0, "中中", Style{});
  // Column 1 is the cell covered by the first 中, so its left half in column 0 has to become blank
  // as well.
  b.set_string(1, 0, "x", Style{});  // right half of the first
  EXPECT_EQ(row(b, 0), " x中   ");
  b.set_string(2, 0, "y", Style{});  // left half of the second
  EXPECT_EQ(row(b, 0), " xy   ");
  b.set_string(1, 0, "中", Style{});  // a wide one over narrow cells
  EXPECT_EQ(row(b, 0), " 中    ");
  EXPECT_EQ(b.cell(1, 0).width(), 2u);
  EXPECT_EQ(b.cell(2, 0).width(), 1u);
}

TEST(Buffer, NeverStoresControlCharacters) {
  Buffer b(Rect{0, 0, 8, 1});
  b.set_string(0, 0,
               "a\x1b[2Jb\x07\x7f\xC2\x9B"
               "c\td\r\ne",
               Style{});
  // Only the control characters go: "[2J" loses its ESC and stays as plain text. The eight
  // characters left just fill the row.
  EXPECT_EQ(row(b, 0), "a[2Jbcde");
  Cell c;
  c.set_symbol("\x1b");
  EXPECT_EQ(c.symbol(), " ");
  // U+200B is valid but has no width, so the cell becomes blank; the invalid byte below becomes
  // U+FFFD instead.
  c.set_symbol("\xE2\x80\x8B");
  EXPECT_EQ(c.symbol(), " ");
  c.set_symbol("\xFF");
  EXPECT_EQ(c.symbol(), "\xEF\xBF\xBD");
}

TEST(Buffer, StylesPatchCells) {
  Buffer b(Rect{0, 0, 3, 1});
  b.set_style(Rect{0, 0, 3, 1}, fg_bg(Color::White, Color::Blue).add_modifier(Modifier::Bold));
  b.set_string(0, 0, "ab", fg(Color::Red));
  // This reaches past the right edge and is clipped to columns 1 and 2, so column 0 keeps its
  // Bold.
  b.set_style(Rect{1, 0, 5, 1}, Style{}.remove_modifier(Modifier::Bold));
  EXPECT_EQ(b.cell(0, 0).fg, Color::Red);
  EXPECT_EQ(b.cell(0, 0).bg, Color::Blue);
  EXPECT_EQ(b.cell(0, 0).modifiers, Modifier::Bold);
  EXPECT_EQ(b.cell(1, 0).modifiers, Modifier::None);
  EXPECT_EQ(b.cell(2, 0).fg, Color::White);
  EXPECT_EQ(b.cell(2, 0).symbol(), " ");
}

TEST(Buffer, SetLinePatchesSpanStylesOverTheLineStyle) {
  Buffer b(Rect{0, 0, 6, 1});
  Line line({Span("ab", fg(Color::Yellow)), Span("cd")}, fg_bg(Color::Black, Color::White));
  // Four columns from column 1 end at 5, just enough for both spans.
  EXPECT_EQ(b.set_line(1, 0, line, 4), 5);
  EXPECT_EQ(row(b, 0), " abcd ");
  EXPECT_EQ(b.cell(1, 0).fg, Color::Yellow);
  EXPECT_EQ(b.cell(1, 0).bg, Color::White);
  EXPECT_EQ(b.cell(3, 0).fg, Color::Black);
  // The line's style covers the written text alone, not the rest of the row.
  EXPECT_EQ(b.cell(5, 0).bg, Color::Reset);
}

TEST(Style, PatchKeepsUnsetFieldsAndCombinesModifiers) {
  Style base = fg(Color::Red).add_modifier(Modifier::Bold | Modifier::Italic);
  Style over = Style{}.bg_color(Color::indexed(42)).remove_modifier(Modifier::Bold);
  Style s = base.patch(over);
  EXPECT_EQ(s.fg, Color::Red);
  EXPECT_EQ(s.bg, Color::indexed(42));
  EXPECT_EQ(s.add, Modifier::Italic);
  // The removal stays in the result, so Bold is also taken off whatever this style is patched onto
  // later.
  EXPECT_TRUE(s.sub.contains(Modifier::Bold));
  EXPECT_NE(Color::rgb(1, 2, 3), Color::rgb(1, 2, 4));
}

TEST(Rect, SaturatesAndIntersects) {
  Rect r{65530, 0, 10, 3};
  // 65530 + 10 would overflow 16 bits, so the edge stops at 65535.
  EXPECT_EQ(r.right(), 65535);
  EXPECT_EQ((Rect{0, 0, 1, 1}.inner(1)).width, 0);
  EXPECT_EQ((Rect{0, 0, 10, 5}.inner(1)), (Rect{1, 1, 8, 3}));
  EXPECT_EQ((Rect{0, 0, 10, 5}.intersection(Rect{8, 3, 10, 10})), (Rect{8, 3, 2, 2}));
  EXPECT_TRUE((Rect{0, 0, 10, 5}.intersection(Rect{20, 0, 1, 1})).is_empty());
  // The right and bottom edges are exclusive: from 2 with size 3, position 4 is inside and 5 is
  // not.
  EXPECT_TRUE((Rect{2, 2, 3, 3}.contains(Position{4, 4})));
  EXPECT_FALSE((Rect{2, 2, 3, 3}.contains(Position{5, 4})));
}

}  // namespace
}  // namespace kov::tui::term
