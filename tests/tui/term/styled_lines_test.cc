/*
 * Checks that StyledLines hands back each line's text, style runs and source number as they were
 * appended, first on two small lines and then on 300,000 lines held at once.
 */
#include "tui/term/styled_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace kov::tui::term {
namespace {

TEST(StyledLines, LinesAreSlicesOfTextAndRuns) {
  StyledLines lines;
  lines.append("plain ", Style{});
  lines.append("red", fg(Color::Red));
  lines.append(" more red", fg(Color::Red));
  lines.append("", fg(Color::Blue));  // nothing, and no run
  lines.end_line(10);
  lines.append("green", fg(Color::Green));
  lines.append(" plain", Style{});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.line(0).text, "plain red more red");
  // "plain " is 6 bytes in the default style and gets no run, so the first run starts at 6; the
  // second red append continues it instead of adding another.
  EXPECT_EQ((std::vector<StyleRun>(lines.line(0).runs.begin(), lines.line(0).runs.end())),
            (std::vector<StyleRun>{{6, fg(Color::Red)}}));
  EXPECT_EQ(lines.open_line().text, "green plain");
  // Green from 0, then a run back to the default style at 5: default text needs a run once a
  // styled one precedes it.
  EXPECT_EQ(lines.open_line().runs.size(), 2u);
  EXPECT_EQ(lines.source(0), 0u);
  // end_line(10) sets the source of the line that follows, here the still open one; the first line
  // starts at 0.
  EXPECT_EQ(lines.source(1), 10u);

  const Line line = to_line(lines.line(0));
  ASSERT_EQ(line.spans.size(), 2u);
  EXPECT_EQ(line.spans[0].content, "plain ");
  EXPECT_EQ(line.spans[0].style, Style{});
  EXPECT_EQ(line.spans[1].content, "red more red");
  EXPECT_EQ(line.spans[1].style, fg(Color::Red));
  EXPECT_EQ(to_line(lines.open_line()).spans[0].style, fg(Color::Green));
}

TEST(StyledLines, ManyLinesKeepTheirTextRunsAndSources) {
  // 300,000 lines, so the shared buffers grow many times under the lines already kept.
  StyledLines lines;
  size_t bytes = 0;
  size_t runs = 0;
  for (size_t i = 0; i < 300'000; ++i) {
    const std::string number = std::to_string(i);
    lines.append(number, i % 3 == 0 ? fg(Color::Red) : Style{});
    lines.append(" tail", Style{});
    lines.end_line(i + 1);
    bytes += number.size() + 5;
    // Red number plus default tail makes two runs; an all-default line makes none.
    runs += i % 3 == 0 ? 2 : 0;
  }
  ASSERT_EQ(lines.size(), 300'000u);
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines.line(i).text, std::to_string(i) + " tail");
    ASSERT_EQ(lines.line(i).runs.size(), i % 3 == 0 ? 2u : 0u) << i;
    ASSERT_EQ(lines.source(i), i);
  }
  EXPECT_EQ(lines.source(lines.size()), 300'000u);
  EXPECT_TRUE(lines.open_line().text.empty());
  EXPECT_EQ(lines.text_bytes(), bytes);
  EXPECT_EQ(lines.run_count(), runs);
  lines.clear();
  EXPECT_EQ(lines.size(), 0u);
  EXPECT_EQ(lines.text_bytes(), 0u);
  EXPECT_EQ(lines.run_count(), 0u);
}

}  // namespace
}  // namespace kov::tui::term
