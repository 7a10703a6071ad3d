// Scrolling the active display tab with PageUp, PageDown, Home, End and the wheel: a snapshot, a
// followed tab that pauses while scrolled up, wrapped lines and dropped lines.

#include "tui/app/tab_scrolling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "tests/tui/term/key_events.h"
#include "tui/app/display_tabs.h"
#include "tui/app/screen_layout.h"

namespace kov::tui {
namespace {

using protocol::OutputStream;
using term::Key;
using term::KeyCode;
using term::MouseEventKind;
using testing::AppFixture;
using testing::press;

std::string numbered(size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) out += "line " + std::to_string(i) + "\n";
  return out;
}

// kov-tui at 120x40: the Display block is rows 1-22 of columns 30-119, its body 88 columns by 19
// rows from row 3 (below the tab bar).
class TabScrollingTest : public ::testing::Test {
 protected:
  static constexpr std::uint16_t kBodyRows = 19;

  void SetUp() override {
    f.connect();
    f.handle(app_event::Resize{120, 40});
    f.app.focus = Focus::Main;
  }
  // A snapshot (":out J1") or a followed tab (":tail J1") holding `content`.
  void open(const std::string& content, bool follow) {
    protocol::ok::Output output;
    output.id = "J1";
    output.data = content;
    f.respond(f.submit(follow ? ":tail J1" : ":out J1"), output);
    f.app.focus = Focus::Main;
  }
  void chunk(const std::string& bytes) {
    f.event(protocol::event::OutputChunk{"J1", OutputStream::Stdout, bytes});
  }
  void key(Key k) { f.key(press(KeyCode(k))); }
  void wheel(bool down, std::uint16_t row = 10) {
    f.handle(app_event::Mouse{
        term::MouseEvent{down ? MouseEventKind::ScrollDown : MouseEventKind::ScrollUp,
                         term::MouseButton::Left,
                         60,
                         row,
                         {}}});
  }
  // The body's rows as drawing lays them out: the marker or "{line text}#{row}".
  std::vector<std::string> shown() {
    const DisplayTab& tab = f.app.display_tabs[*f.app.active_display_tab];
    const term::Rect body =
        display_parts(screen_layout(term::Rect{0, 0, 120, 40}, "", true).display, true).body;
    EXPECT_EQ(body, (term::Rect{31, 3, 88, kBodyRows}));
    TabPosition top;
    if (tab.scroll) {
      top = *tab.scroll;
    } else if (tab.follow) {
      top = end_position(tab.content, tab.rows, body.width, body.height);
    }
    std::vector<std::string> rows;
    for (const ShownRow& row : shown_rows(tab.content, tab.rows, body.width, body.height, top)) {
      rows.push_back(row.marker ? dropped_lines_marker(tab.content.dropped_lines())
                                : std::string(tab.content.line(row.line).text) + "#" +
                                      std::to_string(row.row));
    }
    return rows;
  }
  std::string first() { return shown().front(); }
  std::string last() { return shown().back(); }

  AppFixture f;
};

TEST_F(TabScrollingTest, PagesHomeAndEndOnASnapshot) {
  open(numbered(0, 1000), false);
  struct Step {
    Key key;
    std::string first;
  };
  for (const Step& s : {Step{Key::PageDown, "line 19#0"}, Step{Key::PageDown, "line 38#0"},
                        Step{Key::PageUp, "line 19#0"}, Step{Key::End, "line 981#0"},
                        Step{Key::PageDown, "line 981#0"}, Step{Key::PageUp, "line 962#0"},
                        Step{Key::Home, "line 0#0"}, Step{Key::PageUp, "line 0#0"}}) {
    key(s.key);
    EXPECT_EQ(first(), s.first);
  }
  EXPECT_FALSE(f.app.display_tabs[0].follow);
}

TEST_F(TabScrollingTest, AFollowedTabPausesWhileScrolledUp) {
  open(numbered(0, 1000), true);
  EXPECT_EQ(last(), "line 999#0");
  key(Key::PageUp);
  EXPECT_EQ(first(), "line 962#0");
  // New output does not move what is read.
  chunk(numbered(1000, 1100));
  EXPECT_EQ(first(), "line 962#0");
  key(Key::PageDown);
  EXPECT_EQ(first(), "line 981#0");
  EXPECT_TRUE(f.app.display_tabs[0].scroll);
  // End follows again: new output shows at the bottom.
  key(Key::End);
  EXPECT_FALSE(f.app.display_tabs[0].scroll);
  chunk(numbered(1100, 1101));
  EXPECT_EQ(last(), "line 1100#0");
  // So does scrolling back down to the end.
  key(Key::PageUp);
  key(Key::PageUp);
  EXPECT_EQ(first(), "line 1044#0");
  key(Key::PageDown);
  key(Key::PageDown);
  EXPECT_FALSE(f.app.display_tabs[0].scroll);
  chunk(numbered(1101, 1102));
  EXPECT_EQ(last(), "line 1101#0");
  EXPECT_TRUE(f.app.display_tabs[0].follow);
}

TEST_F(TabScrollingTest, TheWheelOverTheDisplayScrollsThreeRowsAndFocusesTheMainView) {
  open(numbered(0, 100), true);
  f.app.focus = Focus::Input;
  wheel(false);
  EXPECT_EQ(f.app.focus, Focus::Main);
  EXPECT_EQ(first(), "line 78#0");
  chunk(numbered(100, 110));
  EXPECT_EQ(first(), "line 78#0");
  wheel(true);
  EXPECT_EQ(first(), "line 81#0");
  wheel(true, 2);  // the tab bar is in the block too
  wheel(true, 22);
  EXPECT_EQ(first(), "line 87#0");
  wheel(true);
  EXPECT_EQ(first(), "line 90#0");
  wheel(true);  // the end (line 91 first): following again
  EXPECT_FALSE(f.app.display_tabs[0].scroll);
  EXPECT_EQ(last(), "line 109#0");
  // The wheel over the Command Log still scrolls the records, not the tab.
  wheel(false, 30);
  EXPECT_FALSE(f.app.display_tabs[0].scroll);
}

TEST_F(TabScrollingTest, RowsNotLinesAreScrolled) {
  // Each line is 200 columns: three rows of the 88-column body.
  std::string content;
  for (int i = 0; i < 50; ++i) content += std::string(200, char('a' + i % 26)).append("\n");
  open(content, false);
  key(Key::PageDown);  // 19 rows: 6 lines and one row of the 7th
  EXPECT_TRUE(first().ends_with("#1")) << first();
  EXPECT_EQ(first()[0], 'g');
  key(Key::End);
  EXPECT_EQ(last().substr(last().size() - 2), "#2");
  EXPECT_EQ(shown().size(), kBodyRows);
}

TEST_F(TabScrollingTest, DroppedLinesStayAboveTheFirstKeptOne) {
  open(numbered(0, 250'000), false);
  EXPECT_EQ(first(), "--- 50000 earlier lines not kept ---");
  key(Key::PageDown);
  EXPECT_EQ(first(), "line 50018#0");
  // A followed tab paused on lines that are dropped afterwards starts at the marker.
  open(numbered(0, 200'000), true);
  key(Key::Home);
  EXPECT_EQ(first(), "line 0#0");
  chunk(numbered(200'000, 200'100));
  EXPECT_EQ(first(), "--- 100 earlier lines not kept ---");
  EXPECT_EQ(shown()[1], "line 100#0");
}

TEST_F(TabScrollingTest, KeysScrollOnlyWithTheFocusOnTheMainViewAndATab) {
  open(numbered(0, 100), false);
  f.app.focus = Focus::Input;
  key(Key::PageDown);
  EXPECT_EQ(first(), "line 0#0");
  // Without an active tab PageUp scrolls the Command Log.
  f.app.focus = Focus::Main;
  f.app.active_display_tab.reset();
  f.app.main_view.records.resize(12);
  key(Key::PageUp);
  EXPECT_EQ(f.app.main_view.scroll, 5u);
}

}  // namespace
}  // namespace kov::tui
