#include "tui/view/main_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "tests/common/thread_cpu_seconds.h"
#include "tests/tui/view/screen_text.h"
#include "tui/app/state/tabs/display_tab.h"
#include "tui/app/tabs/display_tabs.h"
#include "tui/term/diff_writer.h"
#include "tui/term/unicode.h"
#include "tui/view/shown_bytes.h"

namespace kov::tui::testing {
namespace {

using common::testing::thread_cpu_seconds;
using protocol::EvalMode;
using term::Color;
using term::Rect;

// A Display block of `display_rows` rows over a Command Log block of `log_rows`, 30 wide.
term::Buffer draw_main(App& app, std::uint16_t display_rows, std::uint16_t log_rows) {
  term::Buffer buffer(Rect{0, 0, 30, std::uint16_t(display_rows + log_rows)});
  draw_main_view(app, Rect{0, 0, 30, display_rows}, Rect{0, display_rows, 30, log_rows},
                 Color::Cyan, Color::DarkGray, buffer);
  return buffer;
}

bool starts_with(const std::string& row, const std::string& prefix) {
  return row.rfind(prefix, 0) == 0;
}

CommandRecord record(std::string input, std::string body, RecordStatus status) {
  return CommandRecord{std::move(input), std::move(body), std::nullopt,
                       std::nullopt,     EvalMode::Job,   status};
}

DisplayTab stream_tab(std::string job, std::string content, bool follow = false) {
  DisplayTab tab;
  tab.target = display_target::Stream{std::move(job), protocol::OutputStream::Stdout};
  tab.follow = follow;
  set_tab_content(tab, std::move(content));
  return tab;
}

TEST(MainView, CardsStackFromTheBottom) {
  App app = make_app();
  app.main_view.records = {
      record("a", "1\n2\n3", RecordStatus::Success), record("b", "one\n", RecordStatus::Error),
      record("c", "", RecordStatus::Pending),        record("d", "x\ny", RecordStatus::Success),
      record("e", "", RecordStatus::Streaming),
  };
  const term::Buffer buffer = draw_main(app, 3, 17);
  EXPECT_EQ(screen_rows(buffer), text_rows(R"(
┌ Display ───────────────────┐|
│Use `:out J1` for a stdout  │|
└────────────────────────────┘|
┌ Command Log ───────────────┐|
│┌ JOB > a ─────────────────┐│|
│└──────────────────────────┘│|
│┌ JOB > b ─────────────────┐│|
││one                       ││|
│└──────────────────────────┘│|
│┌ JOB > c ─────────────────┐│|
││⏳ waiting...             ││|
│└──────────────────────────┘│|
│┌ JOB > d ─────────────────┐│|
││x                         ││|
││y                         ││|
│└──────────────────────────┘│|
│┌ JOB > e ─────────────────┐│|
││▌                         ││|
│└──────────────────────────┘│|
└────────────────────────────┘|)"));
  // Border colours by status; the topmost card cut to two rows keeps both borders.
  EXPECT_EQ(buffer.cell(1, 4).fg, Color::Green);
  EXPECT_EQ(buffer.cell(1, 6).fg, Color::Red);
  EXPECT_EQ(buffer.cell(1, 9).fg, Color::Yellow);
  EXPECT_EQ(buffer.cell(1, 16).fg, Color::Cyan);
  EXPECT_EQ(buffer.cell(2, 7).fg, Color::Reset);
}

TEST(MainView, ThreeFiveRowCardsInTwelveRows) {
  App app = make_app();
  for (const char* input : {"old", "mid", "new"}) {
    app.main_view.records.push_back(record(input, "1\n2\n3", RecordStatus::Success));
  }
  const Rows rows = screen_rows(draw_main(app, 3, 14));
  EXPECT_EQ(rows[4], "│┌ JOB > old ───────────────┐│");
  EXPECT_EQ(rows[5], "│└──────────────────────────┘│");
  EXPECT_EQ(rows[6], "│┌ JOB > mid ───────────────┐│");
  EXPECT_EQ(rows[11], "│┌ JOB > new ───────────────┐│");
  EXPECT_EQ(rows[15], "│└──────────────────────────┘│");
}

// A card whose body does not fit says on its last row how many lines are not shown, in the body's
// own style; a body that fits has no such row.
TEST(MainView, ACutCardShowsItsBodyFromTheFirstLine) {
  auto numbered = [](size_t lines) {
    std::string body;
    for (size_t i = 1; i <= lines; ++i) body += "line " + std::to_string(i) + "\n";
    return body;
  };
  struct Case {
    const char* name;
    std::string body;
    std::uint16_t log_rows;  // the card gets log_rows - 2 rows, its body two fewer
    Rows inner_rows;         // the card's inner rows, left of its right border
  } cases[] = {
      {"ten lines in four rows", numbered(10), 8, {"line 1", "line 2", "line 3", "line 4"}},
      {"four lines in four rows", numbered(4), 8, {"line 1", "line 2", "line 3", "line 4"}},
      {"two lines in one row", numbered(2), 5, {"line 1"}},
      // The card is sized by lines; a wrapped line pushes the last one out.
      {"a wrapped line",
       "short\nwords that take two rows in a card\nlast",
       7,
       {"short", "words that take two rows", "in a card"}},
      {"a wrapped last line is only cut",
       "short\nwords that take two rows in a card",
       6,
       {"short", "words that take two rows"}},
      {"one wrapped line in one row",
       "one line of words that takes two rows",
       5,
       {"one line of words that"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app = make_app();
    app.main_view.records.push_back(record(":jobs", c.body, RecordStatus::Success));
    const term::Buffer buffer = draw_main(app, 3, c.log_rows);
    const Rows rows = screen_rows(buffer);
    ASSERT_EQ(rows.size(), size_t(3 + c.log_rows));
    for (size_t i = 0; i < c.inner_rows.size(); ++i) {
      EXPECT_TRUE(starts_with(rows[5 + i], "││" + c.inner_rows[i] + " ")) << rows[5 + i];
    }
    EXPECT_TRUE(starts_with(rows[5 + c.inner_rows.size()], "│└──")) << "the card's bottom border";
  }
}

TEST(MainView, TwentyThousandJobsInACardOfAFortyRowScreen) {
  std::string body;
  for (int i = 1; i <= 20000; ++i) body += "J" + std::to_string(i) + " running sleep 600\n";
  App app = make_app();
  app.main_view.records.push_back(record(":jobs", body, RecordStatus::Success));
  const Rows rows = screen_rows(draw_main(app, 20, 20));
  // 18 inner rows, 16 for the card's body: its first 16 lines.
  EXPECT_TRUE(starts_with(rows[22], "││J1 running sleep 600 ")) << rows[22];
  EXPECT_TRUE(starts_with(rows[37], "││J16 running sleep 600 ")) << rows[37];
  EXPECT_EQ(rows[38], "│└──────────────────────────┘│");
}

TEST(MainView, CardTitles) {
  struct Case {
    std::optional<std::string> label;
    std::optional<std::string> detail;
    EvalMode mode;
    std::string title;
  };
  for (const Case& c :
       {Case{std::nullopt, std::nullopt, EvalMode::Job, "┌ JOB > ls ─"},
        Case{"J3", std::nullopt, EvalMode::Job, "┌ JOB > ls [J3] ─"},
        Case{std::nullopt, "chain:C1/2/3", EvalMode::Job, "┌ JOB > ls [chain:C1/2/3] ─"},
        Case{"C1", "2/3", EvalMode::Cron, "┌ CRON > ls [C1] [2/3] ─"}}) {
    SCOPED_TRACE(c.title);
    App app = make_app();
    CommandRecord r = record("ls", "x", RecordStatus::Success);
    r.label = c.label;
    r.detail = c.detail;
    r.mode = c.mode;
    app.main_view.records.push_back(r);
    const Rows rows = screen_rows(draw_main(app, 3, 5));
    EXPECT_EQ(rows[4].substr(3, c.title.size()), c.title);
  }
}

TEST(MainView, ScrolledPastEveryRecordLeavesTheBlockEmpty) {
  App app = make_app();
  app.main_view.records = {record("a", "x", RecordStatus::Success),
                           record("b", "y", RecordStatus::Success)};
  app.main_view.scroll = 2;
  const Rows rows = screen_rows(draw_main(app, 3, 8));
  for (int y = 4; y < 10; ++y) EXPECT_EQ(rows[y], "│                            │") << y;
  app.main_view.scroll = 1;
  EXPECT_EQ(screen_rows(draw_main(app, 3, 8))[7], "│┌ JOB > a ─────────────────┐│");
}

TEST(MainView, EmptyHelpNamesTheMode) {
  App app = make_app();
  app.main_view.mode = EvalMode::Cron;
  const term::Buffer buffer = draw_main(app, 3, 10);
  EXPECT_EQ(screen_rows(buffer)[9], "│  Current mode: CRON        │");
  EXPECT_EQ(buffer.cell(3, 5).fg, Color::DarkGray);
}

TEST(MainView, TabBarAndBody) {
  App app = make_app();
  app.tabs.list.push_back(stream_tab("J3", "\x1b[1;32mok\x1b[0m done\x1b]0;title\x07\n"));
  app.tabs.list.push_back(stream_tab("J4", "", true));
  app.tabs.active = 0;
  app.focus = Focus::Main;
  term::Buffer buffer = draw_main(app, 5, 6);
  Rows rows = screen_rows(buffer);
  EXPECT_EQ(rows[0], "┌ Display ───────────────────┐");
  EXPECT_EQ(rows[1], "│ stdout J3  ×  follow stdout│");
  EXPECT_EQ(buffer.cell(0, 0).fg, Color::Cyan);
  EXPECT_EQ(buffer.cell(1, 1).fg, Color::Black);
  EXPECT_EQ(buffer.cell(1, 1).bg, Color::White);
  EXPECT_EQ(buffer.cell(15, 1).fg, Color::White);
  EXPECT_EQ(buffer.cell(15, 1).bg, Color::DarkGray);
  EXPECT_EQ(rows[2], "│ok done                     │");
  EXPECT_EQ(buffer.cell(1, 2).fg, Color::Green);
  EXPECT_TRUE(buffer.cell(1, 2).modifiers.contains(term::Modifier::Bold));
  EXPECT_EQ(buffer.cell(4, 2).fg, Color::White);

  // The bar starts from the first label whichever tab is active, and cuts the labels at its edge.
  app.tabs.active = 1;
  buffer = draw_main(app, 5, 6);
  rows = screen_rows(buffer);
  EXPECT_EQ(rows[1], "│ stdout J3  ×  follow stdout│");
  EXPECT_EQ(buffer.cell(1, 1).bg, Color::DarkGray);
  EXPECT_EQ(buffer.cell(15, 1).fg, Color::Black);
  EXPECT_EQ(buffer.cell(15, 1).bg, Color::White);
}

TEST(MainView, ActiveIndexPastTheTabsShowsThePlaceholderInWhite) {
  App app = make_app();
  app.tabs.list.push_back(stream_tab("J3", "out"));
  app.tabs.active = 4;
  const term::Buffer buffer = draw_main(app, 5, 6);
  EXPECT_EQ(screen_rows(buffer)[2], "│Use `:out J1` for a stdout  │");
  EXPECT_EQ(buffer.cell(1, 1).bg, Color::DarkGray);
  EXPECT_EQ(buffer.cell(1, 2).fg, Color::White);
}

TEST(MainView, AFollowedTabShowsItsFirstLinesAsASnapshotDoes) {
  // Six lines in a body of three rows, and one line that wraps into three rows of a 9-column body:
  // with follow on or off the body shows the text from its first line.
  for (const bool follow : {true, false}) {
    SCOPED_TRACE(follow ? "followed" : "snapshot");
    App app = make_app();
    app.tabs.list.push_back(
        stream_tab("J1", "l1\nl2\nl3\nl4\nl5\nthe last line is long enough to wrap\n", follow));
    app.tabs.active = 0;
    Rows rows = screen_rows(draw_main(app, 6, 6));
    EXPECT_EQ(rows[2], "│l1                          │");
    EXPECT_EQ(rows[3], "│l2                          │");
    EXPECT_EQ(rows[4], "│l3                          │");

    app.tabs.list[0] = stream_tab("J1", "aaaa bbbb cccc dddd eeee ffff", follow);
    term::Buffer buffer(Rect{0, 0, 11, 9});
    draw_main_view(app, Rect{0, 0, 11, 5}, Rect{0, 5, 11, 4}, Color::Cyan, Color::DarkGray, buffer);
    rows = screen_rows(buffer);
    EXPECT_EQ(rows[2], "│aaaa bbbb│");
    EXPECT_EQ(rows[3], "│cccc dddd│");
  }
}

TEST(MainView, OutputAppendedToAFollowedTabShowsOnlyWhileTheBodyHasRowsLeft) {
  App app = make_app();
  app.tabs.list.push_back(stream_tab("J1", "first\n", true));
  app.tabs.active = 0;
  draw_main(app, 6, 6);
  for (const char* chunk : {"sec", "ond\nthird\n", "fourth\nfifth\n"}) {
    append_output_chunk(app.tabs.list, "J1", protocol::OutputStream::Stdout, chunk);
  }
  const Rows rows = screen_rows(draw_main(app, 6, 6));
  EXPECT_EQ(rows[2], "│first                       │");
  EXPECT_EQ(rows[3], "│second                      │");
  EXPECT_EQ(rows[4], "│third                       │");
}

TEST(MainView, BigTabsShowTheirFirstRows) {
  // One line of 2 MB without a line feed, and 250,000 lines of which the last 50,000 are not
  // kept: with follow on or off, the first rows.
  std::string line;
  for (int i = 0; line.size() < 2'000'000; ++i) line += "w" + std::to_string(i) + " ";
  line += "END";
  std::string lines;
  for (int i = 1; i <= 250'000; ++i) lines += std::to_string(i) + "\n";
  struct Case {
    const std::string& content;
    std::vector<std::string> body;  // rows 2 to 4
  } cases[] = {
      {line,
       {"│w0 w1 w2 w3 w4 w5 w6 w7 w8  │", "│w9 w10 w11 w12 w13 w14 w15  │",
        "│w16 w17 w18 w19 w20 w21 w22 │"}},
      {lines,
       {"│1                           │", "│2                           │",
        "│3                           │"}},
  };
  for (const Case& c : cases) {
    for (const bool follow : {false, true}) {
      SCOPED_TRACE(std::to_string(c.content.size()) + (follow ? " bytes followed" : " bytes"));
      App app = make_app();
      app.tabs.list.push_back(stream_tab("J1", c.content, follow));
      app.tabs.active = 0;
      const Rows rows = screen_rows(draw_main(app, 6, 6));
      EXPECT_EQ(std::vector<std::string>(rows.begin() + 2, rows.begin() + 5), c.body);
      if (&c.content == &line) {
        // The long line is wrapped only as far as the rows shown.
        const DisplayTab& tab = app.tabs.list[0];
        const term::LineWrap& wrap = tab.rows.wrap(tab.content, 0, 28, 0);
        EXPECT_FALSE(wrap.at_end());
        EXPECT_LT(wrap.rows().size(), 10u);
      }
    }
  }
}

// A followed tab past its bound keeps its rows as more output comes.
TEST(MainView, AFollowedTabPastItsBoundKeepsItsRows) {
  App app = make_app();
  app.tabs.list.push_back(stream_tab("J1", "", true));
  app.tabs.active = 0;
  std::string burst;
  int next = 1;
  auto feed = [&](int count) {
    burst.clear();
    for (int i = 0; i < count; ++i) burst += "row-" + std::to_string(next++) + "\n";
    append_output_chunk(app.tabs.list, "J1", protocol::OutputStream::Stdout, burst);
  };
  feed(3);
  const Rows first = screen_rows(draw_main(app, 6, 6));
  EXPECT_EQ(first[2], "│row-1                       │");
  EXPECT_EQ(first[4], "│row-3                       │");
  feed(250'000);
  ASSERT_GT(app.tabs.list[0].content.later_lines(), 0u);
  for (int i = 0; i < 3; ++i) {
    feed(10'000);
    EXPECT_EQ(screen_rows(draw_main(app, 6, 6)), first);
  }
  EXPECT_EQ(app.tabs.list[0].content.later_lines(), 30'000u + 50'003u);
}

// The marker line is the content's last line, wrapped like any other.
TEST(MainView, TheMarkerLineEndsABoundedTab) {
  // Escape sequences take no room: the kept part of the cut line shows nothing.
  std::string content = "first\n";
  while (content.size() < kTabMaxBytes) content += "\x1b[1m";
  content.resize(kTabMaxBytes);
  content += "m rest of the line\nmore\n";
  App app = make_app();
  app.tabs.list.push_back(stream_tab("J1", content, true));
  app.tabs.active = 0;
  const Rows rows = screen_rows(draw_main(app, 6, 6));
  EXPECT_EQ(
      std::vector<std::string>(rows.begin() + 2, rows.begin() + 5),
      (std::vector<std::string>{"│first                       │", "│--- 2 later lines not kept  │",
                                "│---                         │"}));
}

// A followed tab's open line fed `kib` KiB of `unit` in 4 KiB chunks, a frame drawn after each, as
// a job's output comes; returns the CPU seconds the frames took and the body's first row.
std::pair<double, std::string> follow_cost(const std::string& unit, size_t kib) {
  App app = make_app();
  app.tabs.list.push_back(stream_tab("J1", "x ", true));
  app.tabs.active = 0;
  std::string chunk;
  while (chunk.size() + unit.size() <= 4096) chunk += unit;
  term::Buffer buffer(Rect{0, 0, 30, 12});
  double spent = 0;
  auto frame = [&] {
    const double start = thread_cpu_seconds();
    buffer.reset();
    draw_main_view(app, Rect{0, 0, 30, 6}, Rect{0, 6, 30, 6}, Color::Cyan, Color::DarkGray, buffer);
    spent += thread_cpu_seconds() - start;
  };
  for (size_t fed = 0; fed < kib * 1024; fed += chunk.size()) {
    append_output_chunk(app.tabs.list, "J1", protocol::OutputStream::Stdout, chunk);
    frame();
  }
  append_output_chunk(app.tabs.list, "J1", protocol::OutputStream::Stdout, "end");
  frame();
  return {spent, screen_rows(buffer)[2]};
}

// Zero-width characters (their own graphemes, or marks that extend one) and white space on a
// followed line cost the frames in proportion to their bytes, like other text: four times the
// bytes, about four times the work, not sixteen (the frames wrapped the line's end again from its
// last visible character). A ratio holds in every build, a fixed budget would not.
TEST(MainView, ZeroWidthTextOnAFollowedLineCostsInProportion) {
  for (const std::string unit : {"a", " ", "\u200b", "\u0301", "\u200d", "\u200b\u0301"}) {
    SCOPED_TRACE(unit);
    const double small = std::min(follow_cost(unit, 1024).first, follow_cost(unit, 1024).first);
    const auto [large_cost, large_row] = follow_cost(unit, 4096);
    const double large = std::min(large_cost, follow_cost(unit, 4096).first);
    EXPECT_LT(large, 8 * std::max(small, 5e-3))
        << small << " s for 1 MiB, " << large << " s for 4 MiB";
    EXPECT_EQ(large_row.substr(0, 5), "\u2502x ") << large_row;
  }
}

// A character followed by endless combining marks on a followed line: its cell holds the
// character and the first marks only, so the frames, diffed as the terminal gets them, write it
// once instead of again, longer, after every piece of output (2 MB had written 501 MB).
TEST(MainView, EndlessCombiningMarksAreWrittenToTheTerminalOnce) {
  App app = make_app();
  app.tabs.list.push_back(stream_tab("J1", "x", true));
  app.tabs.active = 0;
  std::string chunk;
  while (chunk.size() < 4096) chunk += "\xCC\x81";
  term::Buffer previous(Rect{0, 0, 30, 12});
  size_t written = 0;
  for (size_t fed = 0; fed < 2'000'000; fed += chunk.size()) {
    append_output_chunk(app.tabs.list, "J1", protocol::OutputStream::Stdout, chunk);
    term::Buffer next(previous.area());
    draw_main_view(app, Rect{0, 0, 30, 6}, Rect{0, 6, 30, 6}, Color::Cyan, Color::DarkGray, next);
    std::string out;
    term::write_diff(previous, next, out);
    written += out.size();
    previous = std::move(next);
  }
  EXPECT_LT(written, 4096u);
  EXPECT_EQ(previous.cell(1, 2).symbol().size(), 1 + 2 * (term::kMaxGraphemeCodePoints - 1));
}

double draw_cost(App& app, int frames) {
  term::Buffer buffer(Rect{0, 0, 30, 12});
  const double start = thread_cpu_seconds();
  for (int i = 0; i < frames; ++i) {
    buffer.reset();
    draw_main_view(app, Rect{0, 0, 30, 3}, Rect{0, 3, 30, 9}, Color::Cyan, Color::DarkGray, buffer);
  }
  return thread_cpu_seconds() - start;
}

// A card of one long line (and a long input in its title) costs each frame its cells, not its
// length: eight times as long costs about the same (it had cost eight times as much, an 8 MiB
// card 36 % of a processor at one frame a second).
TEST(MainView, ACardOfALongLineCostsItsCellsNotItsLength) {
  auto app_with_card = [](size_t bytes) {
    App app = make_app();
    std::string body;
    while (body.size() < bytes) body += "\x1b[32mword\x1b[0m e\xCC\x81 ";
    app.main_view.records.push_back(
        record("cat " + std::string(bytes, 'x'), body, RecordStatus::Success));
    return app;
  };
  App one = app_with_card(1u << 20);
  App eight = app_with_card(8u << 20);
  const double small = std::min(draw_cost(one, 20), draw_cost(one, 20));
  const double large = std::min(draw_cost(eight, 20), draw_cost(eight, 20));
  EXPECT_LT(large, 4 * std::max(small, 5e-3)) << small << " s for 1 MiB, " << large << " s for 8";
  term::Buffer buffer(Rect{0, 0, 30, 12});
  draw_main_view(eight, Rect{0, 0, 30, 3}, Rect{0, 3, 30, 9}, Color::Cyan, Color::DarkGray, buffer);
  EXPECT_TRUE(starts_with(screen_rows(buffer)[9], "││word e\xCC\x81 word e\xCC\x81 "))
      << screen_rows(buffer)[9];
}

// What drawing looks at of a text for an area: at most 128 bytes a cell, never ending inside a
// character.
TEST(ShownBytes, AtMostTheAreasCellsWorthOnACharacterBoundary) {
  std::string text = "a";
  while (text.size() < 1000) text += "\xE4\xB8\xAD";  // three bytes each, from byte 1 on
  EXPECT_EQ(shown_bytes(text, Rect{0, 0, 4, 2}), text);
  EXPECT_EQ(shown_bytes(text, Rect{0, 0, 1, 1}).size(), 127u);  // 128 would cut a character
  EXPECT_EQ(shown_bytes(text, Rect{0, 0, 2, 1}).size(), 256u);
  EXPECT_EQ(shown_bytes(text, Rect{0, 0, 0, 5}), "");
}

}  // namespace
}  // namespace kov::tui::testing
