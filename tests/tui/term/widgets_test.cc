/*
 * Renders the block, paragraph, list and clear widgets into small Buffers and checks the result.
 * Symbols are compared row by row through rows(), while colours and modifiers are read from single
 * cells, because the row text cannot show them. Most areas are only a few cells wide, so cutting,
 * wrapping and scrolling happen with short texts whose columns can be counted by hand.
 */
#include "tui/term/widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kov::tui::term {
namespace {

// Joins the symbols of each row, one cell after the other. The second cell of a wide grapheme
// reads as a space, so two wide graphemes side by side come out as "中 中 " and a row's text has one
// symbol per column.
std::vector<std::string> rows(const Buffer& b) {
  std::vector<std::string> out;
  for (uint16_t y = b.area().top(); y < b.area().bottom(); ++y) {
    std::string r;
    for (uint16_t x = b.area().left(); x < b.area().right(); ++x) r += b.cell(x, y).symbol();
    out.push_back(r);
  }
  return out;
}

using Rows = std::vector<std::string>;

TEST(BlockWidget, BordersTitlesAndInnerArea) {
  Buffer b(Rect{0, 0, 12, 4});
  // The bottom title is 11 columns wide but only 10 lie between the corners, so its last space is
  // cut and the corner stays.
  Block block{fg(Color::Cyan), Line(" Jobs "), Line(" Esc close ", fg(Color::Red))};
  render(block, b.area(), b);
  EXPECT_EQ(rows(b), (Rows{"┌ Jobs ────┐", "│          │", "│          │", "└ Esc close┘"}));
  EXPECT_EQ(b.cell(2, 0).fg, Color::Cyan);  // titles show in the border colour
  EXPECT_EQ(b.cell(2, 3).fg, Color::Red);   // unless they carry their own
  EXPECT_EQ(block_inner(b.area()), (Rect{1, 1, 10, 2}));
}

TEST(ParagraphWidget, BaseStyleOverTheWholeAreaAndNoWrapCutsLines) {
  Buffer b(Rect{0, 0, 6, 3});
  Paragraph p{Text({Line("abcdefgh"), Line("中中中"), Line("x", fg(Color::Red))}),
              fg_bg(Color::White, Color::DarkGray)};
  render(p, Rect{0, 0, 5, 3}, b);
  // The area is 5 columns of a 6-column buffer. Two wide graphemes take 4 of them and the third
  // would need columns 4 and 5, so it is left out whole rather than halved.
  EXPECT_EQ(rows(b), (Rows{"abcde ", "中 中   ", "x     "}));
  EXPECT_EQ(b.cell(4, 2).bg, Color::DarkGray);
  EXPECT_EQ(b.cell(5, 2).bg, Color::Reset);
  EXPECT_EQ(b.cell(0, 2).fg, Color::Red);
  EXPECT_EQ(b.cell(0, 2).bg, Color::DarkGray);
}

TEST(ParagraphWidget, WordWrap) {
  struct Case {
    const char* name;
    std::vector<Line> lines;
    uint16_t width;
    Rows want;
  } cases[] = {
      {"words move whole",
       {Line("the quick brown fox")},
       10,
       {"the quick ", "brown fox ", "          "}},
      {"leading spaces kept", {Line("   ab cd")}, 5, {"   ab", "cd   ", "     "}},
      {"indent of a continuation line",
       {Line(" > ab"), Line("   cd")},
       6,
       {" > ab ", "   cd ", "      "}},
      {"long word starts on the row and breaks at graphemes",
       {Line("ab cdefghijk")},
       4,
       {"ab c", "defg", "hijk"}},
      {"long word after an indent fills the row", {Line("  abcdefg")}, 4, {"  ab", "cdef", "g   "}},
      {"wide grapheme moves to the next row", {Line("ab中中")}, 3, {"ab ", "中  ", "中  "}},
      {"empty line keeps its row", {Line("a"), Line(""), Line("b")}, 3, {"a  ", "   ", "b  "}},
      {"rows below the area are not drawn", {Line("a b c d e f")}, 1, {"a", "b", "c"}},
  };
  // Each case has 3 rows, so the expected rows also show what stays blank. In the first, "the
  // quick" takes 9 of 10 columns and "brown" would end at 15, so it moves down and the space
  // before it is not drawn at the start of the next row.
  for (const Case& c : cases) {
    Buffer b(Rect{0, 0, c.width, 3});
    render(Paragraph{Text(c.lines), Style{}, true}, b.area(), b);
    EXPECT_EQ(rows(b), c.want) << c.name;
  }
}

TEST(ParagraphWidget, TrailingStyledSpaceWrapsToTheNextRow) {
  // The input line draws its cursor as a styled space after the text.
  Buffer b(Rect{0, 0, 3, 2});
  Line line({Span("abc"), Span(" ", fg_bg(Color::Black, Color::White))});
  render(Paragraph{Text(line), Style{}, true}, b.area(), b);
  EXPECT_EQ(rows(b), (Rows{"abc", "   "}));
  // Both expected symbols are plain spaces, so only the background tells that the styled space was
  // kept and put in the first column of the second row.
  EXPECT_EQ(b.cell(0, 1).bg, Color::White);
  EXPECT_EQ(b.cell(1, 1).bg, Color::Reset);
}

TEST(ParagraphWidget, CentredLines) {
  Buffer b(Rect{0, 0, 7, 2});
  Line centred("abc");
  centred.centered();
  // Centring set on one line leaves its neighbour at the left: "abc" starts at (7 - 3) / 2 = 2 and
  // "x" at 0. The second half of the test centres through the paragraph instead.
  render(Paragraph{Text({centred, Line("x")})}, b.area(), b);
  EXPECT_EQ(rows(b), (Rows{"  abc  ", "x      "}));
  Buffer c(Rect{0, 0, 6, 1});
  render(Paragraph{Text(Line("ab")), Style{}, false, Alignment::Center}, c.area(), c);
  EXPECT_EQ(rows(c), (Rows{"  ab  "}));
}

TEST(ListWidget, ScrollRuleAndHighlight) {
  struct Case {
    size_t items;
    std::optional<size_t> selected;
    size_t offset;
    size_t want_offset;
  } cases[] = {
      {30, 15, 0, 6},              // selection below the visible rows becomes the last one
      {30, 3, 12, 3},              // selection above becomes the first one
      {30, std::nullopt, 50, 29},  // an offset past the end counts as the last item
      {30, 40, 0, 20},             // a selection past the end counts as the last item
      {30, 12, 8, 8},              // visible already: the offset stays
      {0, 2, 7, 0},
  };
  for (const Case& c : cases) {
    List list;
    for (size_t i = 0; i < c.items; ++i) list.items.emplace_back("row" + std::to_string(i));
    list.highlight_style = fg_bg(Color::Black, Color::White).add_modifier(Modifier::Bold);
    ListState state{c.selected, c.offset};
    Buffer b(Rect{0, 0, 6, 10});
    render(list, b.area(), b, state);
    // render writes the corrected offset back into the state. With 10 visible rows, selection 15
    // gives 15 - 10 + 1 = 6.
    EXPECT_EQ(state.offset, c.want_offset) << c.items << " " << c.offset;
    EXPECT_EQ(list_offset(c.selected, c.offset, c.items, 10), c.want_offset);
    if (c.items > 0) {
      std::string first = "row" + std::to_string(c.want_offset);
      EXPECT_EQ(rows(b)[0], first + std::string(6 - first.size(), ' '));
    }
  }
}

TEST(ListWidget, HighlightLiesUnderTheItemStyles) {
  List list;
  list.items.push_back(
      Line({Span("● ", fg(Color::Yellow)), Span("J1", fg(Color::Cyan)), Span(" x")}));
  list.items.push_back(Line("J2"));
  list.highlight_style = fg_bg(Color::Black, Color::White).add_modifier(Modifier::Bold);
  ListState state{0, 0};
  Buffer b(Rect{0, 0, 8, 2});
  render(list, b.area(), b, state);
  EXPECT_EQ(b.cell(0, 0).fg, Color::Yellow);
  EXPECT_EQ(b.cell(0, 0).bg, Color::White);
  EXPECT_EQ(b.cell(2, 0).fg, Color::Cyan);
  EXPECT_EQ(b.cell(5, 0).fg, Color::Black);
  EXPECT_EQ(b.cell(7, 0).bg, Color::White);  // the whole width
  EXPECT_TRUE(b.cell(7, 0).modifiers.contains(Modifier::Bold));
  EXPECT_EQ(b.cell(0, 1).bg, Color::Reset);
}

TEST(ClearWidget, BlanksTheAreaAndAWideGraphemeItCuts) {
  Buffer b(Rect{0, 0, 6, 1});
  b.set_string(0, 0, "a中bcd", fg(Color::Red));
  // The wide grapheme covers columns 1 and 2 and the cleared area starts at 2, so column 1 goes
  // blank too although it lies outside.
  render(Clear{}, Rect{2, 0, 2, 1}, b);
  EXPECT_EQ(rows(b), (Rows{"a   cd"}));
  EXPECT_EQ(b.cell(2, 0).fg, Color::Reset);
}

}  // namespace
}  // namespace kov::tui::term

namespace kov::tui::term {
namespace {

TEST(ParagraphWidget, ScrollSkipsWrappedRowsAndLineRowsCountsThem) {
  const Line long_line("aaaa bbbb cccc");
  EXPECT_EQ(line_rows(long_line, 9, true), 2u);
  EXPECT_EQ(line_rows(long_line, 4, true), 3u);
  EXPECT_EQ(line_rows(long_line, 4, false), 1u);
  EXPECT_EQ(line_rows(Line(""), 4, true), 1u);
  Buffer b(Rect{0, 0, 4, 2});
  Paragraph p{Text({long_line, Line("dd")}), {}, true};
  // Scroll counts rows after wrapping, not lines: at width 4 the first line fills three rows, so
  // skipping 2 leaves "cccc".
  p.scroll = 2;
  render(p, b.area(), b);
  EXPECT_EQ(rows(b), (Rows{"cccc", "dd  "}));
}

}  // namespace
}  // namespace kov::tui::term
