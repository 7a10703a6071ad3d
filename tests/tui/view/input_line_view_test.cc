/*
 * Checks how the input line is drawn: a coloured mode prompt, the text wrapped after it, and the
 * cursor as black on white cells. Most cases fill an `InputLine`, draw it into a fresh buffer with
 * `draw_input`, then compare the rows as text and the cursor's place through `cursor_cells`. The
 * view does not scroll, so a cursor below the area simply gives an empty list. Other cases look at
 * the built lines directly, or time repeated draws to show that the cost follows the area and not
 * the length of the text.
 */
#include "tui/view/input_line_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/common/thread_cpu_seconds.h"
#include "tests/tui/view/screen_text.h"

namespace kov::tui::testing {
namespace {

using common::testing::thread_cpu_seconds;
using term::Color;

term::Buffer draw_input(const InputLine& line, std::uint16_t width, std::uint16_t height) {
  term::Buffer buffer(term::Rect{0, 0, width, height});
  draw_input_line(line, buffer.area(), buffer);
  return buffer;
}

// The cursor is known by its colours alone, so text or prompt drawn black on white would be
// counted as cursor too.
bool is_cursor(const term::Cell& cell) {
  return cell.fg == Color::Black && cell.bg == Color::White;
}

// The columns of each row drawn as the cursor.
std::vector<std::pair<int, int>> cursor_cells(const term::Buffer& buffer) {
  // Pairs are (column, row), collected row by row from left to right. The tests compare whole
  // lists, so a cursor on a wide character must be given as two pairs in that order.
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
    // A byte offset into `text`, not a count of characters or columns. It may lie past the end or
    // inside a character.
    size_t cursor;
    protocol::EvalMode mode;
    // One entry for each of the buffer's two rows; an empty string stands for a row of 16 spaces.
    Rows rows;
    std::vector<std::pair<int, int>> cursor_cells;
  };
  using protocol::EvalMode;
  // The job prompt takes 12 columns, as "⚡" is two wide, and the cron prompt 13. Lines after a
  // newline are indented by one column less, 11 and 12: the cursor after "a\n" is at (11, 1). A
  // cursor past the end is drawn as if at the end, and one on a newline as a space after the
  // line's text. With the cursor on "e" or on its combining mark the row shows a bare "e", while
  // the long line test further down, whose cursor is elsewhere, keeps the mark.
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
           Case{"cursor inside a character: a space at the end of the last line",
                "中\nx",
                1,
                EvalMode::Job,
                {" [⚡ JOB] > 中  ", "           x   "},
                {{12, 1}}},
           Case{"only the character at the cursor, not the mark after it",
                "e\u0301x",
                0,
                EvalMode::Job,
                {" [⚡ JOB] > ex  ", ""},
                {{12, 0}}},
           Case{"cursor on a combining mark, a character of no width",
                "e\u0301x",
                1,
                EvalMode::Job,
                {" [⚡ JOB] > ex  ", ""},
                {}},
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
    // `want` is indexed by the rows drawn, so a case must list as many rows as the buffer is high.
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
  // Column 0 of the prompt is a space, so column 1, the "[", is the first cell where its colour
  // can be seen. A new `InputLine` is in job mode.
  EXPECT_EQ(draw_input(line, 20, 1).cell(1, 0).fg, Color::Yellow);
  line.mode = protocol::EvalMode::Cron;
  EXPECT_EQ(draw_input(line, 20, 1).cell(1, 0).fg, Color::Magenta);
  EXPECT_FALSE(draw_input(line, 20, 1).cell(1, 0).modifiers.contains(term::Modifier::Bold));
}

TEST(InputLineView, WrapsAndShowsOnlyTheFirstRows) {
  InputLine line;
  // The prompt's 12 columns and "one two " fill the first 20, and "three four five six " fills the
  // next row exactly, which leaves "seven" for a third. Rows made by wrapping start at column 0,
  // unlike lines after a newline, which are indented.
  line.text = "one two three four five six seven";
  line.cursor = 0;
  term::Buffer buffer = draw_input(line, 20, 2);
  EXPECT_EQ(screen_rows(buffer), (Rows{" [⚡ JOB] > one two ", "three four five six "}));
  EXPECT_EQ(cursor_cells(buffer), (std::vector<std::pair<int, int>>{{12, 0}}));
  // The cursor after "seven" is on the third row, which is not shown.
  line.cursor = line.text.size();
  buffer = draw_input(line, 20, 2);
  EXPECT_EQ(screen_rows(buffer), (Rows{" [⚡ JOB] > one two ", "three four five six "}));
  EXPECT_TRUE(cursor_cells(buffer).empty());
}

// A text taller than the area shows its first rows, wherever the cursor is.
TEST(InputLineView, ATallTextShowsItsFirstRowsWhereverTheCursorIs) {
  std::string eight;
  for (int i = 1; i <= 8; ++i) eight += (i > 1 ? "\n" : "") + ("l" + std::to_string(i));
  const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
  const Rows first_lines = {" [⚡ JOB] > l1", "           l2", "           l3"};
  // "alpha" ends at column 17, so " beta" no longer fits in 20. On the third row "epsilon " takes
  // 8 columns, which puts the cursor on "zeta" at (8, 2).
  const Rows first_rows = {" [⚡ JOB] > alpha", "beta gamma delta", "epsilon zeta eta"};
  struct Case {
    const char* name;
    std::string text;
    size_t cursor;
    Rows rows;  // the area's three rows, trailing spaces removed
    std::vector<std::pair<int, int>> cursor_cells;
  } cases[] = {
      {"cursor on the last of eight lines", eight, eight.size(), first_lines, {}},
      {"cursor on line five", eight, eight.find("l5") + 1, first_lines, {}},
      {"cursor on line three", eight, eight.find("l3"), first_lines, {{11, 2}}},
      {"cursor at the start", eight, 0, first_lines, {{12, 0}}},
      {"the end of a wrapped line", words, words.size(), first_rows, {}},
      {"inside a wrapped line", words, words.find("zeta"), first_rows, {{8, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputLine line;
    line.text = c.text;
    line.cursor = c.cursor;
    const term::Buffer buffer = draw_input(line, 20, 3);
    Rows got = screen_rows(buffer);
    // For a blank row `find_last_not_of` gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    for (std::string& row : got) row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(got, c.rows);
    EXPECT_EQ(cursor_cells(buffer), c.cursor_cells);
  }
}

TEST(InputLineView, AMegabyteInputShowsItsFirstRows) {
  // A hundred thousand pasted lines, the cursor at the end, then at the start.
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "echo line " + std::to_string(i) + "\n";
  InputLine line;
  line.text = lines + "tail";
  line.cursor = line.text.size();
  term::Buffer buffer = draw_input(line, 40, 6);
  Rows rows = screen_rows(buffer);
  // `rfind` with position 0 can match only at the start, so it tests a prefix without searching
  // the rest of the row. The space after the 0 makes sure the number ends there.
  EXPECT_EQ(rows[0].rfind(" [⚡ JOB] > echo line 0 ", 0), 0u);
  EXPECT_EQ(rows[5].substr(0, 23), "           echo line 5 ");
  EXPECT_TRUE(cursor_cells(buffer).empty());
  line.cursor = 0;
  EXPECT_EQ(cursor_cells(draw_input(line, 40, 6)), (std::vector<std::pair<int, int>>{{12, 0}}));

  // One line of a megabyte: its first rows.
  std::string word_line;
  while (word_line.size() < (1u << 20)) word_line += "word ";
  line.text = word_line + "end";
  line.cursor = line.text.size();
  buffer = draw_input(line, 40, 6);
  rows = screen_rows(buffer);
  // 28 columns are left after the prompt: five times "word " takes 25, and a sixth "word" would
  // need 29. Later rows have all 40 columns, which eight words fill exactly.
  EXPECT_EQ(rows[0].rfind(" [⚡ JOB] > word word word word word ", 0), 0u) << rows[0];
  EXPECT_EQ(rows[5].rfind("word word word word word word word word ", 0), 0u) << rows[5];
  EXPECT_TRUE(cursor_cells(buffer).empty());
}

// A long line (a big paste) costs each frame the area's cells, not its length: eight times as
// long costs about the same, wherever the cursor is.
TEST(InputLineView, ALongLineCostsItsCellsNotItsLength) {
  // Returns the CPU seconds of 20 draws, the better of two rounds, so that one disturbed round
  // does not decide the result. The text mixes in a combining mark and a zero width space, which
  // add bytes but no columns, and the cursor is at the far end.
  auto cost = [](size_t bytes) {
    InputLine line;
    while (line.text.size() < bytes) line.text += "word e\xCC\x81\xE2\x80\x8B ";
    line.cursor = line.text.size();
    term::Buffer buffer(term::Rect{0, 0, 40, 6});
    double best = 1e9;
    for (int round = 0; round < 2; ++round) {
      const double start = thread_cpu_seconds();
      for (int i = 0; i < 20; ++i) draw_input_line(line, buffer.area(), buffer);
      best = std::min(best, thread_cpu_seconds() - start);
    }
    // Makes sure the timed draws really produced the text. The combining mark stays with its "e",
    // and the zero width space leaves nothing in the row.
    EXPECT_EQ(screen_rows(buffer)[0].rfind(" [⚡ JOB] > word e\xCC\x81 word e\xCC\x81 ", 0), 0u);
    return best;
  };
  const double small = cost(1u << 20);
  const double large = cost(8u << 20);
  // Work in proportion to the length would give a ratio near 8, so 4 tells the two apart with room
  // for noise. The floor of 5 ms keeps a very short first time from making the limit too tight:
  // with 1 ms measured, the larger text may still take 20 ms.
  EXPECT_LT(large, 4 * std::max(small, 5e-3)) << small << " s for 1 MiB, " << large << " s for 8";
}

TEST(InputLineView, ControlCharactersNeverReachACell) {
  InputLine line;
  // Only the escape byte and the tab are dropped. The printable rest of the sequence, "[2J", stays
  // as ordinary text, and the tab leaves no gap between "b" and "c".
  line.text = "a\x1b[2Jb\tc";
  line.cursor = 1;
  const term::Buffer buffer = draw_input(line, 20, 1);
  EXPECT_EQ(screen_rows(buffer)[0], " [⚡ JOB] > a[2Jbc  ");
  // The cursor is on the escape byte, a character that draws nothing.
  EXPECT_TRUE(cursor_cells(buffer).empty());
}

TEST(InputLineView, OnlyTheLinesThatCanShowAreBuilt) {
  InputLine line;
  line.text = "1\n2\n3\n4\n5";
  // Offset 4 is the "3", since each digit and each newline is one byte.
  line.cursor = 4;
  const term::Text text = input_line_text(line, term::Rect{0, 0, 20, 3});
  // Every line takes at least one row, so an area three rows high can need no more than the first
  // three lines, however they wrap.
  ASSERT_EQ(text.lines.size(), 3u);
  EXPECT_EQ(text.lines[2].spans[2].content, "3");
  EXPECT_EQ(text.lines[2].spans[2].style, term::fg_bg(Color::Black, Color::White));
  // The height is only an upper limit: six rows for five lines give five lines, with none added as
  // padding.
  EXPECT_EQ(input_line_text(line, term::Rect{0, 0, 20, 6}).lines.size(), 5u);
}

}  // namespace
}  // namespace kov::tui::testing
