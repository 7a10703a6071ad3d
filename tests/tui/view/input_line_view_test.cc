#include "tui/view/input_line_view.h"

#include <gtest/gtest.h>

#include "tests/tui/view/screen_text.h"

namespace kov::tui::testing {
namespace {

using term::Color;

term::Buffer draw_input(const InputLine& line, std::uint16_t width, std::uint16_t height) {
  term::Buffer buffer(term::Rect{0, 0, width, height});
  draw_input_line(line, buffer.area(), buffer);
  return buffer;
}

bool is_cursor(const term::Cell& cell) {
  return cell.fg == Color::Black && cell.bg == Color::White;
}

// The columns of each row drawn as the cursor.
std::vector<std::pair<int, int>> cursor_cells(const term::Buffer& buffer) {
  std::vector<std::pair<int, int>> cells;
  for (std::uint16_t y = 0; y < buffer.area().height; ++y) {
    for (std::uint16_t x = 0; x < buffer.area().width; ++x) {
      if (is_cursor(buffer.cell(x, y))) cells.emplace_back(x, y);
    }
  }
  return cells;
}

TEST(InputLineView, PromptTextAndCursor) {
  struct Case {
    const char* name;
    std::string text;
    size_t cursor;
    protocol::EvalMode mode;
    Rows rows;
    std::vector<std::pair<int, int>> cursor_cells;
  };
  using protocol::EvalMode;
  for (const Case& c : {
           Case{"empty", "", 0, EvalMode::Job, {" [⚡ JOB] >     ", ""}, {{12, 0}}},
           Case{"cron mode", "", 0, EvalMode::Cron, {" [⏰ CRON] >    ", ""}, {{13, 0}}},
           Case{"cursor on a character",
                "abc",
                1,
                EvalMode::Job,
                {" [⚡ JOB] > abc ", ""},
                {{13, 0}}},
           Case{"cursor at the end", "abc", 3, EvalMode::Job, {" [⚡ JOB] > abc ", ""}, {{15, 0}}},
           Case{"cursor past the end", "abc", 9, EvalMode::Job, {" [⚡ JOB] > abc ", ""}, {{15, 0}}},
           Case{"newline at the cursor",
                "ab\ncd",
                2,
                EvalMode::Job,
                {" [⚡ JOB] > ab  ", "           cd  "},
                {{14, 0}}},
           Case{"continuation indent in cron mode",
                "a\nb",
                3,
                EvalMode::Cron,
                {" [⏰ CRON] > a  ", "            b  "},
                {{13, 1}}},
           Case{"text ending in a newline",
                "a\n",
                2,
                EvalMode::Job,
                {" [⚡ JOB] > a   ", "                "},
                {{11, 1}}},
           Case{"wide character under the cursor",
                "中x",
                0,
                EvalMode::Job,
                {" [⚡ JOB] > 中x ", ""},
                {{12, 0}, {13, 0}}},
       }) {
    SCOPED_TRACE(c.name);
    InputLine line;
    line.text = c.text;
    line.cursor = c.cursor;
    line.mode = c.mode;
    const term::Buffer buffer = draw_input(line, 16, 2);
    Rows want = c.rows;
    for (std::string& row : want) {
      if (row.empty()) row = std::string(16, ' ');
    }
    Rows got = screen_rows(buffer);
    // Compare without the padding of the fixture's rows.
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].substr(0, want[i].size()), want[i]) << i;
    }
    EXPECT_EQ(cursor_cells(buffer), c.cursor_cells);
  }
}

TEST(InputLineView, PromptColourByMode) {
  InputLine line;
  EXPECT_EQ(draw_input(line, 20, 1).cell(1, 0).fg, Color::Yellow);
  line.mode = protocol::EvalMode::Cron;
  EXPECT_EQ(draw_input(line, 20, 1).cell(1, 0).fg, Color::Magenta);
  EXPECT_FALSE(draw_input(line, 20, 1).cell(1, 0).modifiers.contains(term::Modifier::Bold));
}

TEST(InputLineView, WrapsAndShowsOnlyTheFirstRows) {
  InputLine line;
  line.text = "one two three four five six seven";
  line.cursor = line.text.size();
  const term::Buffer buffer = draw_input(line, 20, 2);
  EXPECT_EQ(screen_rows(buffer), (Rows{" [⚡ JOB] > one two ", "three four five six "}));
  // The cursor after "seven" is on the third row, which is not shown.
  EXPECT_TRUE(cursor_cells(buffer).empty());
}

TEST(InputLineView, ControlCharactersNeverReachACell) {
  InputLine line;
  line.text = "a\x1b[2Jb\tc";
  line.cursor = 1;
  const term::Buffer buffer = draw_input(line, 20, 1);
  EXPECT_EQ(screen_rows(buffer)[0], " [⚡ JOB] > a [2Jbc ");
  // The cursor on the escape byte shows as a space.
  EXPECT_EQ(cursor_cells(buffer), (std::vector<std::pair<int, int>>{{13, 0}}));
}

TEST(InputLineView, OnlyTheLinesThatCanShowAreBuilt) {
  InputLine line;
  line.text = "1\n2\n3\n4\n5";
  line.cursor = 4;
  const term::Text text = input_line_text(line, 3);
  ASSERT_EQ(text.lines.size(), 3u);
  EXPECT_EQ(text.lines[2].spans[2].content, "3");
  EXPECT_EQ(text.lines[2].spans[2].style, term::fg_bg(Color::Black, Color::White));
  EXPECT_EQ(input_line_text(line).lines.size(), 5u);
}

}  // namespace
}  // namespace kov::tui::testing
