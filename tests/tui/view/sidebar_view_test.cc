/*
 * Draws a Sidebar into a buffer of its own, without an App, and checks borders, row layout,
 * colours and which rows show. The scrolling tests treat the stored offset as a wish: the view
 * works out the first row from it, the selection and the list length at drawing time. They
 * recognise a row by its id, which is why the ids are derived from the row's index. The last test
 * does the same for a list of which just a slice has been built.
 */
#include "tui/view/sidebar_view.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/tui/view/screen_text.h"

namespace kov::tui::testing {
namespace {

using term::Color;

term::Buffer draw(Sidebar& sidebar, std::uint16_t width, std::uint16_t height) {
  term::Buffer buffer(term::Rect{0, 0, width, height});
  draw_sidebar(sidebar, buffer.area(), buffer);
  return buffer;
}

Sidebar with_rows(size_t count) {
  Sidebar sidebar;
  for (size_t i = 0; i < count; ++i) {
    // Ids run down while the index runs up: with 30 rows, index 0 is J30 and index 29 is J1, so an
    // id on the screen tells which row it came from.
    sidebar.rows.push_back({fmt::format("J{}", count - i), fmt::format("job {}", i), "\u2705"});
  }
  return sidebar;
}

TEST(SidebarView, EmptyListsSayNothingYet) {
  Sidebar jobs;
  // An offset left over from a longer list must not push the message for the empty list out of
  // view.
  jobs.offset = 4;
  term::Buffer buffer = draw(jobs, 20, 4);
  EXPECT_EQ(screen_rows(buffer), text_rows(R"(
┌ Jobs ────────────┐|
│No jobs yet.      │|
│                  │|
└──────────────────┘|)"));
  EXPECT_EQ(buffer.cell(1, 1).fg, Color::DarkGray);
  Sidebar crons;
  crons.mode = protocol::EvalMode::Cron;
  // Focus turns the border cyan; without it the border is dark gray, as the next test checks.
  crons.focused = true;
  buffer = draw(crons, 20, 3);
  EXPECT_EQ(screen_rows(buffer)[0], "┌ Crons ───────────┐");
  EXPECT_EQ(screen_rows(buffer)[1], "│No crons yet.     │");
  EXPECT_EQ(buffer.cell(0, 0).fg, Color::Cyan);
}

TEST(SidebarView, RowsAreIconSpaceIdSpaceLabelCutAtTheBorder) {
  Sidebar sidebar;
  sidebar.rows = {{"J12", "a label far too long for the column", "\U0001F504"},
                  {"J3", "b", "\u274C"}};
  // Of 20 columns the borders take 2. Icon, space, "J12" and space use 7 of the other 18, so 11
  // columns of the label remain: "a label far".
  const term::Buffer buffer = draw(sidebar, 20, 4);
  EXPECT_EQ(screen_rows(buffer), text_rows(R"(
┌ Jobs ────────────┐|
│🔄 J12 a label far│|
│❌ J3 b           │|
└──────────────────┘|)"));
  EXPECT_EQ(buffer.cell(0, 0).fg, Color::DarkGray);
  // One cell is checked from the icon (column 1), the id (4) and the label (8), because the three
  // are coloured separately.
  EXPECT_EQ(buffer.cell(1, 1).fg, Color::Yellow);
  EXPECT_EQ(buffer.cell(4, 1).fg, Color::Cyan);
  EXPECT_EQ(buffer.cell(8, 1).fg, Color::Reset);
  // Without a selection no row is highlighted.
  EXPECT_EQ(buffer.cell(8, 1).bg, Color::Reset);
}

TEST(SidebarView, ScrollFollowsTheSelection) {
  struct Case {
    const char* name;
    size_t offset;
    std::optional<size_t> selected;
    size_t first_shown;
  };
  for (const Case& c : {
           // A height of 12 leaves 10 inner rows. To show row 15 at the bottom, the first row must
           // be 15 - 10 + 1 = 6.
           Case{"selection below the visible rows", 0, 15, 6},
           Case{"selection above the visible rows", 20, 3, 3},
           Case{"selection visible", 5, 8, 5},
           Case{"offset past the last row", 99, std::nullopt, 29},
           Case{"no selection keeps the offset", 12, std::nullopt, 12},
       }) {
    SCOPED_TRACE(c.name);
    Sidebar sidebar = with_rows(30);
    sidebar.offset = c.offset;
    sidebar.selected = c.selected;
    // The offset of 99 is cut to the last row, 29, which then stands alone at the top; the view
    // does not pull back to fill the popup's height.
    const term::Buffer buffer = draw(sidebar, 20, 12);
    EXPECT_EQ(sidebar.offset, c.offset);  // drawing only reads the sidebar
    const std::string& id = sidebar.rows[c.first_shown].id;
    EXPECT_EQ(screen_text(buffer, 4, 1, std::uint16_t(id.size())), id);
    if (c.selected) {
      // Screen row 0 is the border, hence the 1. Selection 15 with first row 6 lands in row 10,
      // the last inner one.
      const size_t y = 1 + *c.selected - c.first_shown;
      EXPECT_EQ(buffer.cell(10, std::uint16_t(y)).bg, Color::White);
      EXPECT_EQ(buffer.cell(10, std::uint16_t(y)).fg, Color::Black);
      EXPECT_TRUE(buffer.cell(10, std::uint16_t(y)).modifiers.contains(term::Modifier::Bold));
      // The id keeps its cyan on the highlighted row; just its background changes.
      EXPECT_EQ(buffer.cell(4, std::uint16_t(y)).fg, Color::Cyan);
      EXPECT_EQ(buffer.cell(4, std::uint16_t(y)).bg, Color::White);
    }
  }
}

// The App builds only the rows that show: rows from first_row of a long list, with the offset and
// the selection counted in the whole list.
TEST(SidebarView, RowsBuiltFromTheMiddleOfAListShowAtTheirPlace) {
  struct Case {
    const char* name;
    size_t offset;
    std::optional<size_t> selected;
  };
  for (const Case& c : {
           Case{"the first row built on top", 19'000, std::nullopt},
           Case{"a selected row further down", 19'003, 19'010},
           Case{"the selection on top", 19'005, 19'005},
       }) {
    SCOPED_TRACE(c.name);
    Sidebar sidebar;
    sidebar.row_count = 20'000;
    sidebar.first_row = 19'000;
    // The rows vector holds list rows 19000 to 19029, so its index 0 stands for list row 19000.
    // The largest offset tried, 19005, shows rows up to 19014, which is inside the slice.
    for (size_t row = 19'000; row < 19'030; ++row) {
      sidebar.rows.push_back({fmt::format("J{}", 20'000 - row), "job", "\u2705"});
    }
    sidebar.offset = c.offset;
    sidebar.selected = c.selected;
    const term::Buffer buffer = draw(sidebar, 20, 12);
    for (std::uint16_t y = 1; y <= 10; ++y) {
      // Inner row y shows list row offset + y - 1. With offset 19003, y = 1 is J997, and the
      // selection 19010 is highlighted at y = 8.
      const std::string id = fmt::format("J{}", 20'000 - (c.offset + y - 1));
      EXPECT_EQ(screen_text(buffer, 4, y, std::uint16_t(id.size())), id) << y;
      const bool highlighted = c.selected && *c.selected == c.offset + y - 1;
      EXPECT_EQ(buffer.cell(10, y).bg, highlighted ? Color::White : Color::Reset) << y;
    }
  }
}

}  // namespace
}  // namespace kov::tui::testing
