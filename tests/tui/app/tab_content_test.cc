// A display tab's content at the sizes real jobs reach: converted as it arrives, bounded to the
// first 16 MiB and 200,000 lines, with the lines past the bound counted in a marker line.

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

void append_in_pieces(TabContent& content, std::string_view output, size_t piece) {
  for (size_t at = 0; at < output.size(); at += piece) content.append(output.substr(at, piece));
}

TEST(TabContent, KeepsTheFirst200000LinesAndCountsTheRest) {
  struct Case {
    std::string output;
    size_t chunk;
    size_t later;
  } cases[] = {
      {numbered_lines(0, 300'000), 65536, 100'000},     {numbered_lines(0, 300'000), 7, 100'000},
      {numbered_lines(0, 1'000'000), 1 << 20, 800'000}, {numbered_lines(0, 200'000), 4096, 0},
      {numbered_lines(0, 200'000) + "open", 4096, 1},   {numbered_lines(0, 200'001) + "open", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.output.size()) + " bytes in pieces of " +
                 std::to_string(c.chunk));
    TabContent content;
    append_in_pieces(content, c.output, c.chunk);
    EXPECT_EQ(content.later_lines(), c.later);
    ASSERT_EQ(content.line_count(), kTabMaxLines);
    EXPECT_EQ(content.line(0).text, "0");
    EXPECT_EQ(content.line(kTabMaxLines - 1).text, "199999");
    EXPECT_FALSE(content.line_open(kTabMaxLines - 1));
    // What a copy takes: the kept lines, and the marker line once something was dropped.
    const std::string kept = numbered_lines(0, kTabMaxLines);
    EXPECT_EQ(content.bytes(), kept);
    EXPECT_EQ(content.text(), c.later == 0 ? kept : kept + later_lines_marker(c.later));
  }
  EXPECT_EQ(later_lines_marker(100'000), "--- 100000 later lines not kept ---");
}

TEST(TabContent, KeepsTheFirst16MiBAndEndsALineCutThere) {
  // 20,000 lines of 1,000 bytes: the 16,778th is cut after 216 bytes.
  const std::string line = std::string(999, 'x') + "\n";
  TabContent content;
  for (int i = 0; i < 20'000; ++i) content.append(line);
  EXPECT_EQ(content.bytes().size(), kTabMaxBytes);
  ASSERT_EQ(content.line_count(), 16'778u);
  EXPECT_EQ(content.line(16'777).text.size(), 216u);
  EXPECT_FALSE(content.line_open(16'777));
  // The rest of the cut line and the 3,222 after it.
  EXPECT_EQ(content.later_lines(), 3'223u);
  const std::string text = content.text();
  EXPECT_EQ(text.substr(0, kTabMaxBytes), content.bytes());
  EXPECT_EQ(text.substr(kTabMaxBytes), "\n--- 3223 later lines not kept ---");

  // One line of 20 MiB: its first 16 MiB are kept, as a line of its own; then one later line.
  TabContent long_line;
  const std::string mib(1024 * 1024, 'y');
  for (int i = 0; i < 20; ++i) long_line.append(mib);
  ASSERT_EQ(long_line.line_count(), 1u);
  EXPECT_EQ(long_line.line(0).text.size(), kTabMaxBytes);
  EXPECT_EQ(long_line.later_lines(), 1u);
}

TEST(TabContent, FullButNothingDroppedHasNoMarker) {
  const std::string full(kTabMaxBytes, 'z');
  TabContent content(full);
  EXPECT_EQ(content.later_lines(), 0u);
  EXPECT_TRUE(content.line_open(0));
  EXPECT_TRUE(content.text() == full);
  content.append("\n");
  EXPECT_EQ(content.later_lines(), 1u);
  EXPECT_TRUE(content.line(0).text == full);
  EXPECT_FALSE(content.line_open(0));
}

TEST(TabContent, ACharacterTheBoundWouldCutIsNotKept) {
  // At the end of one piece, and where the pieces of 64 KiB that are converted at a time meet.
  const std::string zs(kTabMaxBytes - 1, 'z');
  for (const std::string_view after : {"\xC3\xA9 and on\nmore\n", "\xE2\x82\xAC\nmore"}) {
    TabContent content(zs + std::string(after));
    EXPECT_TRUE(content.bytes() == zs);
    EXPECT_TRUE(content.line(0).text == zs);
    EXPECT_EQ(content.later_lines(), 2u);
  }
}

// Past the bound, output costs no more than counting its line feeds: nothing kept changes, no
// memory is taken.
TEST(TabContent, OutputPastTheBoundIsOnlyCounted) {
  TabContent content(numbered_lines(0, 250'000));
  const size_t memory = content.memory_bytes();
  const std::string more = numbered_lines(250'000, 350'000);
  for (int i = 0; i < 20; ++i) content.append(more);
  content.append("no line feed");
  EXPECT_EQ(content.later_lines(), 50'000u + 20u * 100'000u + 1u);
  EXPECT_EQ(content.memory_bytes(), memory);
  EXPECT_EQ(content.line_count(), kTabMaxLines);
  EXPECT_EQ(content.line(0).text, "0");
}

TEST(TabContent, TabsCannotMakeTheConvertedTextUnbounded) {
  // Tabs become up to 8 spaces: 16 MiB of them would be 128 MiB of converted text.
  TabContent content;
  const std::string tabs(1024 * 1024, '\t');
  for (int i = 0; i < 16; ++i) content.append(tabs + "\n");
  size_t converted = 0;
  for (size_t i = 0; i < content.line_count(); ++i) converted += content.line(i).text.size();
  EXPECT_LE(converted, 2 * kTabMaxBytes + 8 * 64 * 1024);
  EXPECT_GT(content.later_lines(), 0u);
  EXPECT_LT(content.bytes().size(), kTabMaxBytes / 2);
}

TEST(TabContent, AssignStartsAgain) {
  TabContent content(numbered_lines(0, 250'000));
  const std::uint64_t generation = content.generation();
  EXPECT_EQ(content.later_lines(), 50'000u);
  content.assign("fresh\nstart");
  EXPECT_NE(content.generation(), generation);
  EXPECT_EQ(content.later_lines(), 0u);
  ASSERT_EQ(content.line_count(), 2u);
  EXPECT_EQ(content.line(1).text, "start");
  EXPECT_TRUE(content.line_open(1));
  EXPECT_EQ(content.text(), "fresh\nstart");
  EXPECT_LT(content.memory_bytes(), 4096u);
  EXPECT_EQ(TabContent(content).generation(), content.generation());  // a copy is the same content
}

}  // namespace
}  // namespace kov::tui::testing
