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

TEST(InputLineView, WrapsAndKeepsTheCursorRowInSight) {
  InputLine line;
  line.text = "one two three four five six seven";
  line.cursor = 0;
  term::Buffer buffer = draw_input(line, 20, 2);
  EXPECT_EQ(screen_rows(buffer), (Rows{" [⚡ JOB] > one two ", "three four five six "}));
  EXPECT_EQ(cursor_cells(buffer), (std::vector<std::pair<int, int>>{{12, 0}}));
  // The cursor after "seven" is on the third row: the area shows the rows ending with it.
  line.cursor = line.text.size();
  buffer = draw_input(line, 20, 2);
  EXPECT_EQ(screen_rows(buffer), (Rows{"three four five six ", "seven               "}));
  EXPECT_EQ(cursor_cells(buffer), (std::vector<std::pair<int, int>>{{5, 1}}));
}

// Typing past the area's rows: the rows around the cursor show, the cursor's row always among
// them (the first rows while the cursor is in them).
TEST(InputLineView, CursorPastTheAreaScrollsItsRowIntoSight) {
  std::string ten;
  for (int i = 1; i <= 10; ++i) ten += (i > 1 ? "\n" : "") + ("l" + std::to_string(i));
  const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
  struct Case {
    const char* name;
    std::string text;
    size_t cursor;
    Rows rows;  // the area's three rows, trailing spaces removed
    std::pair<int, int> cursor_cell;
  } cases[] = {
      {"cursor on the last of ten lines",
       ten,
       ten.size(),
       {"           l8", "           l9", "           l10"},
       {14, 2}},
      {"cursor on line five",
       ten,
       ten.find("l5") + 1,
       {"           l3", "           l4", "           l5"},
       {12, 2}},
      {"cursor on line three: the first rows",
       ten,
       ten.find("l3"),
       {" [⚡ JOB] > l1", "           l2", "           l3"},
       {11, 2}},
      {"cursor at the start", ten, 0, {" [⚡ JOB] > l1", "           l2", "           l3"}, {12, 0}},
      {"an empty last line", "a\nb\nc\nd\n", 8, {"           c", "           d", ""}, {11, 2}},
      // One line of words in 20 columns: "alpha" after the prompt, then three more rows.
      {"the end of a wrapped line",
       words,
       words.size(),
       {"beta gamma delta", "epsilon zeta eta", "theta iota kappa"},
       {16, 2}},
      {"inside a wrapped line",
       words,
       words.find("zeta"),
       {" [⚡ JOB] > alpha", "beta gamma delta", "epsilon zeta eta"},
       {8, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputLine line;
    line.text = c.text;
    line.cursor = c.cursor;
    const term::Buffer buffer = draw_input(line, 20, 3);
    Rows got = screen_rows(buffer);
    for (std::string& row : got) row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(got, c.rows);
    EXPECT_EQ(cursor_cells(buffer), (std::vector<std::pair<int, int>>{c.cursor_cell}));
  }
}

TEST(InputLineView, AMegabyteInputShowsTheCursorsRows) {
  // A hundred thousand pasted lines, the cursor at the end, then at the start.
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "echo line " + std::to_string(i) + "\n";
  InputLine line;
  line.text = lines + "tail";
  line.cursor = line.text.size();
  term::Buffer buffer = draw_input(line, 40, 6);
  Rows rows = screen_rows(buffer);
  EXPECT_EQ(rows[0].substr(0, 27), "           echo line 99995 ");
  EXPECT_EQ(rows[5].substr(0, 16), "           tail ");
  EXPECT_EQ(cursor_cells(buffer), (std::vector<std::pair<int, int>>{{15, 5}}));
  line.cursor = 0;
  EXPECT_EQ(screen_rows(draw_input(line, 40, 6))[0].rfind(" [⚡ JOB] > echo line 0 ", 0), 0u);

  // One line of a megabyte: the cursor's row at the bottom of the area.
  std::string word_line;
  while (word_line.size() < (1u << 20)) word_line += "word ";
  line.text = word_line + "end";
  line.cursor = line.text.size();
  buffer = draw_input(line, 40, 6);
  rows = screen_rows(buffer);
  EXPECT_NE(rows[5].find("end "), std::string::npos) << rows[5];
  ASSERT_EQ(cursor_cells(buffer).size(), 1u);
  EXPECT_EQ(cursor_cells(buffer)[0].second, 5);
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
