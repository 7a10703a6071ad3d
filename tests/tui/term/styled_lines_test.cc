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
  EXPECT_EQ((std::vector<StyleRun>(lines.line(0).runs.begin(), lines.line(0).runs.end())),
            (std::vector<StyleRun>{{6, fg(Color::Red)}}));
  EXPECT_EQ(lines.open_line().text, "green plain");
  EXPECT_EQ(lines.open_line().runs.size(), 2u);
  EXPECT_EQ(lines.source(0), 0u);
  EXPECT_EQ(lines.source(1), 10u);

  const Line line = to_line(lines.line(0));
  ASSERT_EQ(line.spans.size(), 2u);
  EXPECT_EQ(line.spans[0].content, "plain ");
  EXPECT_EQ(line.spans[0].style, Style{});
  EXPECT_EQ(line.spans[1].content, "red more red");
  EXPECT_EQ(line.spans[1].style, fg(Color::Red));
  EXPECT_EQ(to_line(lines.open_line()).spans[0].style, fg(Color::Green));
}

TEST(StyledLines, DroppingFromTheFrontKeepsTheRestIntact) {
  // 300,000 lines dropped a few at a time, so the buffers are moved down many times.
  StyledLines lines;
  size_t next_drop = 0;
  for (size_t i = 0; i < 300'000; ++i) {
    lines.append(std::to_string(i), i % 3 == 0 ? fg(Color::Red) : Style{});
    lines.append(" tail", Style{});
    lines.end_line(i + 1);
    if (lines.size() > 1000) {
      lines.drop_front(7);
      next_drop += 7;
    }
  }
  EXPECT_EQ(lines.dropped(), next_drop);
  EXPECT_LE(lines.size(), 1000u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t number = lines.dropped() + i;
    ASSERT_EQ(lines.line(i).text, std::to_string(number) + " tail");
    ASSERT_EQ(lines.line(i).runs.size(), number % 3 == 0 ? 2u : 0u) << number;
    ASSERT_EQ(lines.source(i), number);
  }
  EXPECT_LE(lines.text_bytes(), 1000u * 12);
  lines.drop_front(lines.size() + 5);  // no more than there are
  EXPECT_EQ(lines.size(), 0u);
  EXPECT_EQ(lines.text_bytes(), 0u);
  lines.clear();
  EXPECT_EQ(lines.dropped(), 0u);
}

}  // namespace
}  // namespace kov::tui::term
