/*
 * Checks the arithmetic that divides the terminal into areas, without drawing anything.
 * screen_layout stacks status, main part, input and hint from top to bottom and can cut a sidebar
 * off the left; command_log_cards then fills a given area with records from the bottom up, using
 * the heights that card_height counts. Rectangles are written as x, y, width, height.
 */
#include "tui/app/screen/screen_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace kov::tui {
namespace {

using term::Rect;

TEST(ScreenLayout, InputAreaGrowsWithTheLinesUpToSixAndShrinksOnSmallScreens) {
  struct Case {
    std::string text;
    std::uint16_t height;
    std::uint16_t rows;
  };
  const std::string seven = "1\n2\n3\n4\n5\n6\n7";
  // The rows are the number of lines, at most six and at most the height less five, but never
  // below one. Seven lines get 6 rows at height 40, 9 - 5 = 4 at height 9, and 1 at heights 6 and
  // 3. A final newline opens another row, so "ab\n" takes two.
  for (const Case& c :
       {Case{"", 24, 1}, Case{"ab\n", 24, 2}, Case{"a\nb\nc", 24, 3}, Case{seven, 40, 6},
        Case{seven, 9, 4}, Case{seven, 6, 1}, Case{seven, 3, 1}}) {
    SCOPED_TRACE(c.height);
    EXPECT_EQ(input_area_rows(c.text, c.height), c.rows);
    const ScreenLayout layout = screen_layout(Rect{0, 0, 80, c.height}, c.text, false);
    // On the three-row screen the areas no longer all fit, so their exact places are left
    // unchecked there.
    if (c.height >= c.rows + 5) {
      EXPECT_EQ(layout.input.height, c.rows);
      EXPECT_EQ(layout.hint, (Rect{0, std::uint16_t(c.height - 1), 80, 1}));
    }
  }
}

TEST(ScreenLayout, RowsFromTopToBottom) {
  // The 40 rows add up as 1 for status, 36 for main, 2 for the two input lines and 1 for the hint.
  const ScreenLayout layout = screen_layout(Rect{0, 0, 120, 40}, "a\nb", false);
  EXPECT_EQ(layout.status, (Rect{0, 0, 120, 1}));
  EXPECT_EQ(layout.main, (Rect{0, 1, 120, 36}));
  EXPECT_EQ(layout.input, (Rect{0, 37, 120, 2}));
  EXPECT_EQ(layout.hint, (Rect{0, 39, 120, 1}));
  EXPECT_FALSE(layout.sidebar);
  EXPECT_EQ(layout.main_view, layout.main);
  // The Display block takes 60 percent, the Command Log the rest.
  EXPECT_EQ(layout.display, (Rect{0, 1, 120, 22}));
  // 60 percent of 36 is 21.6, rounded to 22; the log gets the other 14 and starts at row 1 + 22 =
  // 23.
  EXPECT_EQ(layout.command_log, (Rect{0, 23, 120, 14}));
}

TEST(ScreenLayout, SidebarWidthOnTheLeft) {
  struct Case {
    std::uint16_t width;
    std::uint16_t sidebar;
  };
  // The sidebar takes a quarter of the width, but at 20 columns it gets none instead of 5.
  for (const Case& c :
       {Case{100, 25}, Case{120, 30}, Case{160, 40}, Case{40, 10}, Case{80, 20}, Case{20, 0}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(sidebar_columns(c.width), c.sidebar);
    const ScreenLayout layout = screen_layout(Rect{0, 0, c.width, 24}, "", true);
    // Even a sidebar of no width is present in the layout, so callers must look at the width as
    // well.
    ASSERT_TRUE(layout.sidebar);
    EXPECT_EQ(layout.sidebar->x, 0);
    EXPECT_EQ(layout.sidebar->width, c.sidebar);
    EXPECT_EQ(layout.main_view.x, c.sidebar);
    EXPECT_EQ(layout.main_view.width, c.width - c.sidebar);
  }
}

TEST(ScreenLayout, CommandLogKeepsSixRowsOnShortScreens) {
  // Main has 12 - 3 = 9 rows. The 60 percent share would leave the log fewer than six, so the
  // display block gives way and keeps 3.
  const ScreenLayout layout = screen_layout(Rect{0, 0, 80, 12}, "", false);
  EXPECT_EQ(layout.main.height, 9);
  EXPECT_EQ(layout.display.height, 3);
  EXPECT_EQ(layout.command_log.height, 6);
}

TEST(ScreenLayout, PopupsCentredInTheFrame) {
  EXPECT_EQ(kill_picker_rect(Rect{0, 0, 100, 50}), (Rect{15, 10, 70, 30}));
  // The spare rows are 50 - 39 = 11, and the half row goes above: the dialog starts at 6.
  EXPECT_EQ(targets_dialog_rect(Rect{0, 0, 100, 50}), (Rect{9, 6, 82, 39}));
}

CommandRecord record(std::string body) {
  CommandRecord r;
  r.body = std::move(body);
  return r;
}

TEST(CommandLogCards, HeightCountsBodyLinesPlusBorders) {
  // The two borders add 2, and an empty body still takes one row. One final newline ends the last
  // line without adding a row; a second one does add an empty row.
  EXPECT_EQ(card_height(record("")), 3u);
  EXPECT_EQ(card_height(record("one\n")), 3u);
  EXPECT_EQ(card_height(record("one\ntwo")), 4u);
  EXPECT_EQ(card_height(record("one\n\n")), 4u);
  // Counted only as far as the rows there are: a body of many lines in five rows.
  EXPECT_EQ(card_height(record(std::string(100000, '\n')), 5), 5u);
  EXPECT_EQ(card_height(record("one\ntwo"), 10), 4u);
}

TEST(CommandLogCards, StackedFromTheBottomNewestFirstTopmostCut) {
  MainView view;
  for (int i = 0; i < 3; ++i) view.records.push_back(record("1\n2\n3"));
  // The area covers rows 10 to 21. Cards of 3 + 2 rows fill 17 to 21 and then 12 to 16, so the
  // oldest has just rows 10 and 11 left.
  const Rect inner{1, 10, 30, 12};
  const std::vector<CardPlacement> cards = command_log_cards(view, inner);
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].record, 2u);
  EXPECT_EQ(cards[0].area, (Rect{1, 17, 30, 5}));
  EXPECT_EQ(cards[1].record, 1u);
  EXPECT_EQ(cards[1].area, (Rect{1, 12, 30, 5}));
  EXPECT_EQ(cards[2].record, 0u);
  EXPECT_EQ(cards[2].area, (Rect{1, 10, 30, 2}));
}

TEST(CommandLogCards, ScrollSkipsTheNewest) {
  MainView view;
  for (int i = 0; i < 3; ++i) view.records.push_back(record("x"));
  // Skipping record 2 puts record 1 at the bottom, in rows 7 to 9. An offset equal to the number
  // of records leaves nothing to place and must give an empty list.
  view.scroll = 1;
  std::vector<CardPlacement> cards = command_log_cards(view, Rect{0, 0, 10, 10});
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].record, 1u);
  EXPECT_EQ(cards[0].area, (Rect{0, 7, 10, 3}));
  view.scroll = 3;
  EXPECT_TRUE(command_log_cards(view, Rect{0, 0, 10, 10}).empty());
}

}  // namespace
}  // namespace kov::tui
