/*
 * Checks what key presses do to the main view's scroll and the sidebar's selection. The first
 * tests call the two pane handlers on bare view structs: a handler changes the struct in place,
 * and returns an AppEvent when the App itself has to act. The later tests send keys and other
 * events through a whole App, where the focus picks the pane and the results of one event are the
 * starting state of the next. Those tests connect first and rebuild the sidebar after filling the
 * job list by hand.
 */
#include "tui/app/keys/pane_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "tests/tui/term/key_events.h"
#include "tui/app/app.h"
#include "tui/app/lists/job_lists.h"
#include "tui/app/screen/screen_layout.h"
#include "tui/app/tabs/display_tabs.h"
#include "tui/term/widgets.h"

namespace kov::tui {
namespace {

using term::Key;
using term::KeyCode;
using term::KeyEvent;
using term::KeyEventKind;
using term::KeyModifiers;
using testing::AppFixture;
using testing::describe;
using testing::press;
using Strings = std::vector<std::string>;

// The records stay default-built because paging depends on how many there are, not on what they
// hold. Nothing here limits `scroll` to `count`, so a caller must pass an offset that fits.
MainView with_records(size_t count, size_t scroll) {
  MainView view;
  view.records.resize(count);
  view.scroll = scroll;
  return view;
}

TEST(MainViewKeys, PagesScrollByFiveRecords) {
  struct Case {
    size_t records;
    size_t scroll;
    Key key;
    size_t want;
  };
  // The offset counts records away from the newest. PageUp adds five but stops at the last record:
  // 9 + 5 = 14 becomes 11 for 12 records, and with no records it stays 0. PageDown takes five away
  // and stops at 0, so 3 gives 0 and 11 gives 6. Up is not a scroll key here.
  for (const Case& c :
       {Case{12, 9, Key::PageUp, 11}, Case{12, 0, Key::PageUp, 5}, Case{0, 0, Key::PageUp, 0},
        Case{12, 3, Key::PageDown, 0}, Case{12, 11, Key::PageDown, 6}, Case{12, 4, Key::Up, 4}}) {
    SCOPED_TRACE(std::to_string(c.records) + " records, offset " + std::to_string(c.scroll));
    MainView view = with_records(c.records, c.scroll);
    // Paging is finished inside the view, so there is no event for the App to handle.
    EXPECT_FALSE(main_view_handle_key(view, press(c.key)));
    EXPECT_EQ(view.scroll, c.want);
  }
  MainView view = with_records(12, 9);
  // A release must not page again after its press. Had it counted, the offset would have gone from
  // 9 to 11.
  KeyEvent release = press(Key::PageUp);
  release.kind = KeyEventKind::Release;
  main_view_handle_key(view, release);
  EXPECT_EQ(view.scroll, 9u);
  // Shift held along with Ctrl does not stop the toggle.
  std::optional<AppEvent> toggle = main_view_handle_key(
      view, press(KeyCode::character(U'b'), KeyModifiers::Ctrl | KeyModifiers::Shift));
  ASSERT_TRUE(toggle);
  EXPECT_TRUE(std::holds_alternative<app_event::ToggleSidebar>(*toggle));
}

TEST(SidebarKeys, UpAndDownMoveTheSelection) {
  struct Case {
    std::optional<size_t> selected;
    Key key;
    std::optional<size_t> want;
  };
  // With four rows, Up from no selection takes the last row, 3, and Down takes the first, 0. At
  // either end the selection stops instead of wrapping round. Enter leaves it alone and returns no
  // event: opening the row is done at the App's level, as the routing test below shows.
  for (const Case& c : {Case{std::nullopt, Key::Up, 3}, Case{std::nullopt, Key::Down, 0},
                        Case{0, Key::Up, 0}, Case{2, Key::Up, 1}, Case{3, Key::Down, 3},
                        Case{1, Key::Down, 2}, Case{1, Key::Enter, 1}}) {
    Sidebar sidebar;
    sidebar.row_count = 4;  // the rows themselves need not be built
    sidebar.selected = c.selected;
    EXPECT_FALSE(sidebar_handle_key(sidebar, press(c.key)));
    EXPECT_EQ(sidebar.selected, c.want);
  }
  // Without rows there is no last row to take, so Up must leave the selection unset and not
  // compute an index from a count of zero.
  Sidebar empty;
  sidebar_handle_key(empty, press(Key::Up));
  EXPECT_FALSE(empty.selected);
}

// Backspace, Delete and Ctrl+C are the key routing's (key_routing_test.cc): the sidebar answers
// only Ctrl+B.
TEST(SidebarKeys, CtrlBTogglesTheSidebar) {
  Sidebar sidebar;
  const std::optional<AppEvent> toggle =
      sidebar_handle_key(sidebar, press(KeyCode::character(U'b'), KeyModifiers::Ctrl));
  ASSERT_TRUE(toggle);
  EXPECT_TRUE(std::holds_alternative<app_event::ToggleSidebar>(*toggle));
  // Neither an added Alt nor a plain letter without Ctrl may count as the toggle.
  for (const KeyEvent& key :
       {press(KeyCode::character(U'b'), KeyModifiers::Ctrl | KeyModifiers::Alt),
        press(KeyCode::character(U'x'))}) {
    EXPECT_FALSE(sidebar_handle_key(sidebar, key));
  }
}

TEST(PaneKeys, RoutedByTheFocusAndEnterOpensTheSelectedRow) {
  AppFixture f;
  f.connect();
  JobRow done;
  done.id = "J1";
  done.status = protocol::job_status::Done{};
  f.app.jobs = {done};
  // The jobs were put into the App directly and not by a reply, so the sidebar rows have to be
  // rebuilt before Down can find one.
  refresh_sidebar(f.app);
  f.app.focus = Focus::Sidebar;
  // Empties the list of sent requests, so the check after Enter sees just what Enter sent.
  f.sent();
  f.key(press(Key::Down));
  EXPECT_EQ(f.app.sidebar.selected, 0u);
  f.key(press(Key::Enter));
  EXPECT_EQ(describe(f.sent()), (Strings{"Eval(:tail J1)"}));

  f.app.focus = Focus::Main;
  // Eight records allow offsets up to 7, so a full page of five fits and the limit plays no part.
  f.app.main_view.records.resize(8);
  f.key(press(Key::PageUp));
  EXPECT_EQ(f.app.main_view.scroll, 5u);
  // With a display tab active the pages still move the Command Log; Home and End do nothing.
  open_display_tab_for(f.app, display_target::Preview{"card:0", "record"}, "a\nb\n");
  f.key(press(Key::PageDown));
  EXPECT_EQ(f.app.main_view.scroll, 0u);
  f.key(press(Key::PageUp));
  EXPECT_EQ(f.app.main_view.scroll, 5u);
  f.key(press(Key::Home));
  f.key(press(Key::End));
  EXPECT_EQ(f.app.main_view.scroll, 5u);
  EXPECT_EQ(f.app.tabs.active, 0u);
  f.key(press(KeyCode::character(U'b'), KeyModifiers::Ctrl));
  EXPECT_EQ(f.app.sidebar_mode, SidebarMode::Shown);  // 80 columns: hidden in Auto, now shown
}

// The rows the sidebar shows on a terminal of `width` x `height`.
size_t sidebar_rows_shown(std::uint16_t width, std::uint16_t height) {
  // The dereference relies on the last argument being true: screen_layout then returns a sidebar
  // even when its width is 0.
  return term::block_inner(*screen_layout(term::Rect{0, 0, width, height}, "", true).sidebar)
      .height;
}

// The App moves the sidebar's first visible row by the list rule after every event, on the
// terminal's size, while the sidebar is drawn; drawing only reads it.
TEST(PaneKeys, TheSidebarOffsetFollowsTheSelectionAfterEachEvent) {
  AppFixture f;
  f.connect();
  // A hundred rows are more than either terminal height can show, so the selection can leave the
  // visible part and force a scroll.
  for (int i = 1; i <= 100; ++i) {
    JobRow job;
    job.id = "J" + std::to_string(i);
    job.status = protocol::job_status::Done{};
    f.app.jobs.push_back(job);
  }
  refresh_sidebar(f.app);
  f.handle(app_event::Resize{120, 40});
  f.app.focus = Focus::Sidebar;
  const size_t tall = sidebar_rows_shown(120, 40);
  const size_t short_ = sidebar_rows_shown(120, 20);
  struct Step {
    const char* name;
    AppEvent event;
    std::optional<size_t> selected;
    size_t offset;
  };
  // The order matters, as each step starts from the selection and offset the one before left. To
  // put row r at the bottom of n visible rows the offset is r + 1 - n: 100 - tall for row 99, and
  // 99 - short_ for row 98. On the taller terminal row 98 is still in view from that same offset,
  // so the list is not pulled back to fill the extra rows.
  const Step steps[] = {
      {"Up from no selection: the last row, at the bottom", app_event::Key{press(Key::Up)}, 99,
       100 - tall},
      {"Up within the rows shown: no scroll", app_event::Key{press(Key::Up)}, 98, 100 - tall},
      {"a shorter terminal: the selection stays in view", app_event::Resize{120, 20}, 98,
       99 - short_},
      {"hidden (Auto below 100 columns): the offset stays", app_event::Resize{90, 40}, 98,
       99 - short_},
      {"shown again on the taller terminal: no scroll needed", app_event::ToggleSidebar{}, 98,
       99 - short_},
      {"the crons list has no rows", app_event::ToggleMode{}, std::nullopt, 0},
  };
  for (const Step& step : steps) {
    f.handle(step.event);
    EXPECT_EQ(f.app.sidebar.selected, step.selected) << step.name;
    EXPECT_EQ(f.app.sidebar.offset, step.offset) << step.name;
  }
}

}  // namespace
}  // namespace kov::tui
