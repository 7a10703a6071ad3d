// A display tab's content at the sizes real jobs reach: converted as it arrives, bounded to the
// last 16 MiB and 200,000 lines.

#include "tui/app/state/tabs/tab_content.h"

#include <gtest/gtest.h>

#include <string>

namespace kov::tui::testing {
namespace {

std::string numbered_lines(size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) out += std::to_string(i) + "\n";
  return out;
}

TEST(TabContent, KeepsTheLast200000LinesAndCountsTheRest) {
  struct Case {
    size_t lines;
    size_t chunk;
  } cases[] = {{300'000, 65536}, {300'000, 7}, {1'000'000, 1 << 20}, {200'000, 4096}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines in pieces of " + std::to_string(c.chunk));
    const std::string output = numbered_lines(0, c.lines);
    TabContent content;
    for (size_t at = 0; at < output.size(); at += c.chunk) {
      content.append(std::string_view(output).substr(at, c.chunk));
    }
    const size_t dropped = c.lines - std::min(c.lines, kTabMaxLines);
    EXPECT_EQ(content.dropped_lines(), dropped);
    ASSERT_EQ(content.line_count(), c.lines - dropped);
    EXPECT_EQ(content.line(0).text, std::to_string(dropped));
    EXPECT_EQ(content.line(content.line_count() - 1).text, std::to_string(c.lines - 1));
    // What a copy takes: the bytes of the kept lines.
    EXPECT_EQ(content.bytes(), numbered_lines(dropped, c.lines));
  }
}

TEST(TabContent, KeepsTheLast16MiBInWholeLines) {
  // 20,000 lines of 1 KiB, then one line of 20 MiB without a line feed.
  const std::string kib(1023, 'x');
  TabContent content;
  for (int i = 0; i < 20'000; ++i) content.append(kib + "\n");
  EXPECT_LE(content.bytes().size(), kTabMaxBytes);
  EXPECT_GT(content.bytes().size(), kTabMaxBytes - 1024);
  EXPECT_EQ(content.dropped_lines() + content.line_count(), 20'000u);

  const std::string mib(1024 * 1024, 'y');
  for (int i = 0; i < 20; ++i) content.append(mib);
  // The long line was ended at 16 MiB and then dropped too: what is left is its last 4 MiB.
  EXPECT_EQ(content.dropped_lines(), 20'001u);
  ASSERT_EQ(content.line_count(), 1u);
  EXPECT_EQ(content.line(0).text.size(), 4u * 1024 * 1024);
  EXPECT_TRUE(content.line_open(0));
  EXPECT_EQ(content.bytes().size(), 4u * 1024 * 1024);
}

TEST(TabContent, TabsCannotMakeTheConvertedTextUnbounded) {
  // Tabs become up to 8 spaces: 16 MiB of them would be 128 MiB of converted text.
  TabContent content;
  const std::string tabs(1024 * 1024, '\t');
  for (int i = 0; i < 16; ++i) content.append(tabs + "\n");
  size_t converted = 0;
  for (size_t i = 0; i < content.line_count(); ++i) converted += content.line(i).text.size();
  EXPECT_LE(converted, 2 * kTabMaxBytes);
  EXPECT_GT(content.dropped_lines(), 0u);
}

TEST(TabContent, AssignStartsAgain) {
  TabContent content(numbered_lines(0, 250'000));
  const std::uint64_t generation = content.generation();
  EXPECT_EQ(content.dropped_lines(), 50'000u);
  content.assign("fresh\nstart");
  EXPECT_NE(content.generation(), generation);
  EXPECT_EQ(content.dropped_lines(), 0u);
  ASSERT_EQ(content.line_count(), 2u);
  EXPECT_EQ(content.line(1).text, "start");
  EXPECT_LT(content.memory_bytes(), 4096u);
  EXPECT_EQ(TabContent(content).generation(), content.generation());  // a copy is the same content
}

}  // namespace
}  // namespace kov::tui::testing
