#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "tui/app/app.h"
#include "tui/app/keys/mouse_hits.h"
#include "tui/app/lists/job_lists.h"
#include "tui/app/screen/screen_layout.h"
#include "tui/app/tabs/display_tabs.h"

namespace kov::tui {
namespace {

using protocol::EvalMode;
using protocol::JobStatus;
using term::MouseButton;
using term::MouseEvent;
using term::MouseEventKind;
using term::Position;
using term::Rect;
using testing::AppFixture;
using testing::describe;
using testing::job_row;
using testing::kDone;
using testing::kPending;
using testing::kRunning;
using Strings = std::vector<std::string>;

CommandRecord record(std::string input, std::string body) {
  CommandRecord r;
  r.input = std::move(input);
  r.body = std::move(body);
  r.status = RecordStatus::Success;
  return r;
}

DisplayTab tab(DisplayTarget target) {
  DisplayTab t;
  t.target = std::move(target);
  return t;
}

// The screen at 120x40 with an empty input: status row 0, sidebar columns 0-29 of rows 1-37,
// Display block rows 1-22 of columns 30-119 (tab bar on row 2 from column 31), Command Log
// block rows 23-37 (inner rows 24-36), input row 38, hint row 39. Status buttons from column 49:
// [clear] 49-55, [sidebar ^B] 57-68, [copy ^Y] 70-78, [targets ^T] 80-91, [kill ^C] 93-101,
// [mouse] 103-109, [quit ^D] 111-119.
class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.connect();
    f.handle(app_event::Resize{120, 40});
  }
  void click(std::uint16_t x, std::uint16_t y, MouseEventKind kind = MouseEventKind::Down,
             MouseButton button = MouseButton::Left) {
    f.handle(app_event::Mouse{MouseEvent{kind, button, x, y, {}}});
  }
  void wheel_down(std::uint16_t x, std::uint16_t y) { click(x, y, MouseEventKind::ScrollDown); }
  void wheel_up(std::uint16_t x, std::uint16_t y) { click(x, y, MouseEventKind::ScrollUp); }
  void set_jobs(std::vector<JobRow> jobs) {
    f.app.jobs.assign(std::move(jobs));
    refresh_sidebar(f.app);
  }
  Strings sent() { return describe(f.sent()); }
  AppFixture f;
};

TEST_F(MouseTest, ScreenGeometryOfTheFixture) {
  const ScreenLayout layout = screen_layout(Rect{0, 0, 120, 40}, "", true);
  EXPECT_EQ(*layout.sidebar, (Rect{0, 1, 30, 37}));
  EXPECT_EQ(layout.display, (Rect{30, 1, 90, 22}));
  EXPECT_EQ(layout.command_log, (Rect{30, 23, 90, 15}));
  EXPECT_EQ(layout.input, (Rect{0, 38, 120, 1}));
}

// Whether `event` is a T: a case names the event's type, never its place in the variant.
template <class T>
bool is(const AppEvent& event) {
  return std::holds_alternative<T>(event);
}

TEST(ClickStatusBar, ButtonsAndSeparators) {
  using namespace app_event;
  struct Case {
    std::uint16_t column;
    bool (*event)(const AppEvent&);  // null: no button there
  };
  StatusBar bar;
  const Rect row{0, 0, 120, 1};
  for (const Case& c :
       {Case{10, nullptr}, Case{48, nullptr}, Case{49, is<Clear>}, Case{55, is<Clear>},
        Case{56, nullptr}, Case{57, is<ToggleSidebar>}, Case{70, is<Copy>},
        Case{80, is<ToggleTargets>}, Case{101, is<OpenKillPicker>}, Case{102, nullptr},
        Case{103, is<ToggleMouseCapture>}, Case{111, is<Quit>}, Case{119, is<Quit>},
        Case{120, nullptr}}) {
    SCOPED_TRACE(c.column);
    const std::optional<AppEvent> event = click_status_bar(bar, row, c.column);
    ASSERT_EQ(event.has_value(), c.event != nullptr);
    if (event) {
      EXPECT_TRUE(c.event(*event));
    }
  }
  // With a session too long to leave room for the buttons there are none to click.
  bar.session = "abcdefghijklmnopqrstuvwxyz";
  EXPECT_FALSE(click_status_bar(bar, Rect{0, 0, 80, 1}, 79));
  // Cut to a narrow row, the buttons start at its left edge.
  bar.session.reset();
  const std::optional<AppEvent> first = click_status_bar(bar, Rect{0, 0, 60, 1}, 0);
  ASSERT_TRUE(first);
  EXPECT_TRUE(is<Clear>(*first));
}

TEST_F(MouseTest, StatusButtonsActWithoutMovingTheFocus) {
  f.app.focus = Focus::Sidebar;
  click(56, 0);  // a separator
  EXPECT_FALSE(f.app.should_quit);
  click(60, 0);
  EXPECT_EQ(f.app.sidebar_mode, SidebarMode::Hidden);
  click(105, 0);
  EXPECT_FALSE(f.app.mouse_capture);
  click(111, 0);
  EXPECT_TRUE(f.app.should_quit);
  EXPECT_EQ(f.app.focus, Focus::Sidebar);
}

TEST(ClickDisplayTabs, LabelsCrossesAndTheRestOfTheBlock) {
  const std::vector<DisplayTab> tabs = {
      tab(display_target::Stream{"J1", protocol::OutputStream::Stdout}),  // " stdout J1  × "
      tab(display_target::Preview{"card:0", "record 0"}),                 // " record 0  × "
  };
  const Rect display{30, 1, 90, 22};
  struct Case {
    Position at;
    std::optional<TabClick> want;
  };
  for (const Case& c :
       {Case{{31, 2}, TabClick{0, false}}, Case{{41, 2}, TabClick{0, false}},
        Case{{42, 2}, TabClick{0, true}}, Case{{43, 2}, TabClick{0, true}},
        Case{{44, 2}, TabClick{0, true}}, Case{{45, 2}, TabClick{1, false}},
        Case{{57, 2}, TabClick{1, true}}, Case{{58, 2}, std::nullopt}, Case{{30, 2}, std::nullopt},
        Case{{31, 1}, std::nullopt}, Case{{31, 3}, std::nullopt}}) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    EXPECT_EQ(click_display_tabs(tabs, display, c.at), c.want);
  }
  EXPECT_FALSE(click_display_tabs({}, display, {31, 2}));
  EXPECT_FALSE(click_display_tabs(tabs, Rect{30, 1, 2, 22}, {31, 2}));
}

TEST(ClickDisplayTabs, LabelsCountFromTheLeftEdgeAndTheBarCutsThem) {
  // Seven labels of 14 columns in an 88-column bar: the seventh starts at column 115 and is cut
  // after four columns, so its cross is never on the bar.
  std::vector<DisplayTab> tabs;
  for (int i = 0; i < 7; ++i) {
    tabs.push_back(
        tab(display_target::Stream{"J" + std::to_string(i), protocol::OutputStream::Stdout}));
  }
  const Rect display{30, 1, 90, 22};
  struct Case {
    std::uint16_t x;
    std::optional<TabClick> want;
  };
  for (const Case& c :
       {Case{31, TabClick{0, false}}, Case{101, TabClick{5, false}}, Case{114, TabClick{5, true}},
        Case{115, TabClick{6, false}}, Case{118, TabClick{6, false}}, Case{119, std::nullopt}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(click_display_tabs(tabs, display, {c.x, 2}), c.want);
  }
}

TEST(ClickDisplayTabs, WideCharactersCountTheirColumns) {
  // " 中文  × " is 7 characters but 9 columns: the cross is where drawing puts it.
  const std::vector<DisplayTab> tabs = {tab(display_target::Preview{"p", "中文"}),
                                        tab(display_target::Preview{"q", "x"})};
  const Rect display{0, 0, 40, 10};
  EXPECT_EQ(click_display_tabs(tabs, display, {6, 1}), (TabClick{0, false}));
  EXPECT_EQ(click_display_tabs(tabs, display, {8, 1}), (TabClick{0, true}));
  EXPECT_EQ(click_display_tabs(tabs, display, {9, 1}), (TabClick{0, true}));
  EXPECT_EQ(click_display_tabs(tabs, display, {10, 1}), (TabClick{1, false}));
}

TEST_F(MouseTest, TabClicksCountFromTheFirstTabWhicheverIsActive) {
  for (int i = 0; i < 7; ++i) {
    f.app.tabs.list.push_back(
        tab(display_target::Stream{"J" + std::to_string(i), protocol::OutputStream::Stdout}));
  }
  f.app.tabs.active = 6;  // its label is cut by the bar's right edge
  click(31, 2);
  EXPECT_EQ(f.app.tabs.active, 0u);
  click(116, 2);
  EXPECT_EQ(f.app.tabs.active, 6u);
}

TEST_F(MouseTest, TabClicksActivateCloseOrOnlyFocus) {
  f.app.tabs.list = {tab(display_target::Stream{"J1", protocol::OutputStream::Stdout}),
                     tab(display_target::Preview{"card:0", "record 0"})};
  f.app.tabs.active = 0;
  click(46, 2);
  EXPECT_EQ(f.app.tabs.active, 1u);
  EXPECT_EQ(f.app.focus, Focus::Main);
  f.app.focus = Focus::Input;
  click(60, 10);  // the body
  click(30, 2);   // the border
  EXPECT_EQ(f.app.tabs.active, 1u);
  EXPECT_EQ(f.app.focus, Focus::Main);
  click(43, 2);  // the cross of the first tab
  ASSERT_EQ(f.app.tabs.list.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<display_target::Preview>(f.app.tabs.list[0].target));
}

TEST(RecordAt, CardsFromTheBottom) {
  MainView view;
  for (const char* input : {"a", "b", "c"}) view.records.push_back(record(input, "one line"));
  const Rect inner{31, 24, 88, 10};
  struct Case {
    std::uint16_t row;
    std::optional<size_t> want;
  };
  for (const Case& c : {Case{33, 2}, Case{31, 2}, Case{30, 1}, Case{28, 1}, Case{27, 0},
                        Case{25, 0}, Case{24, std::nullopt}, Case{34, std::nullopt}}) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(record_at(view, inner, {40, c.row}), c.want);
  }
  EXPECT_FALSE(record_at(view, inner, {30, 33}));  // left of the area
  view.scroll = 1;
  EXPECT_EQ(record_at(view, inner, {40, 33}), 1u);
}

TEST_F(MouseTest, CardOfAJobInATerminalAttachesWithoutTouchingTheInput) {
  f.app.input_line.text = "half typed";
  f.app.input_line.cursor = 4;
  set_jobs({job_row("J3", kRunning, protocol::OpenHint::Fg)});
  f.app.main_view.records = {record("vim", "")};
  f.app.cards.links.jobs["J3"] = 0;
  f.sent();
  click(40, 36);  // the card at the bottom of the Command Log
  EXPECT_EQ(sent(), (Strings{"Eval(:fg J3)"}));
  EXPECT_EQ(f.app.input_line.text, "half typed");
  EXPECT_EQ(f.app.input_line.history.size(), 0u);
  EXPECT_EQ(f.app.focus, Focus::Main);
}

TEST_F(MouseTest, CardsOpenTheirJobsOutputOrAPreview) {
  set_jobs({job_row("J1", kDone), job_row("J2", kPending)});
  f.app.main_view.records = {record("echo hi", "hi"), record("sleep 9", ""), record(":jobs", "")};
  f.app.main_view.records[1].label = "J2";
  f.app.cards.links.jobs["J1"] = 0;
  f.app.cards.links.jobs["J2"] = 1;
  f.sent();
  click(40, 30);  // the oldest card (rows 28-30): a finished job
  EXPECT_EQ(sent(), (Strings{"Eval(:tail J1)"}));
  click(40, 32);  // the middle card: a pending job gets a preview
  EXPECT_EQ(sent(), Strings{});
  ASSERT_EQ(f.app.tabs.list.size(), 1u);
  const auto& preview = std::get<display_target::Preview>(f.app.tabs.list[0].target);
  EXPECT_EQ(preview.key, "card:1");
  EXPECT_EQ(preview.label, "record J2");
  EXPECT_EQ(f.app.tabs.list[0].content.bytes(),
            "mode: JOB\ninput: sleep 9\nstatus: success\nlabel: J2");
  click(40, 35);  // the newest card, linked to no job
  ASSERT_EQ(f.app.tabs.list.size(), 2u);
  EXPECT_EQ(std::get<display_target::Preview>(f.app.tabs.list[1].target).label, "record");
  EXPECT_EQ(f.app.tabs.active, 1u);
  // The pending job's sidebar row (the newest, at the top) follows its output instead.
  click(5, 2);
  EXPECT_EQ(sent(), (Strings{"Eval(:tail J2)"}));
  EXPECT_EQ(f.app.sidebar.selected, 0u);
  EXPECT_EQ(f.app.focus, Focus::Sidebar);
  EXPECT_TRUE(f.app.sidebar.focused);
}

TEST_F(MouseTest, SidebarRowsMapThroughTheOffset) {
  std::vector<JobRow> jobs;
  for (int i = 1; i <= 50; ++i) jobs.push_back(job_row("J" + std::to_string(i), kDone));
  set_jobs(jobs);
  f.app.sidebar.offset = 10;
  f.sent();
  click(5, 3);  // inner row 1, offset 10: row 11, the job 11th from the newest
  EXPECT_EQ(sent(), (Strings{"Eval(:tail J39)"}));
  EXPECT_EQ(f.app.sidebar.selected, 11u);
  click(0, 3);  // the border only takes the focus
  click(5, 1);
  EXPECT_EQ(sent(), Strings{});
  EXPECT_EQ(f.app.focus, Focus::Sidebar);
}

TEST_F(MouseTest, CronRowsOpenAPreviewReplacedOnTheNextClick) {
  f.handle(app_event::ToggleMode{});
  f.app.crons = {CronRow{"C1", "every 5m echo a", protocol::CronStatus::Paused}};
  refresh_sidebar(f.app);
  f.sent();
  click(5, 2);
  click(5, 2);
  EXPECT_EQ(sent(), Strings{});
  ASSERT_EQ(f.app.tabs.list.size(), 1u);
  EXPECT_EQ(std::get<display_target::Preview>(f.app.tabs.list[0].target).label, "cron C1");
  EXPECT_EQ(f.app.tabs.list[0].content.bytes(), "id: C1\nstatus: paused\nevery 5m echo a");
}

TEST_F(MouseTest, InputClicksPlaceTheCursorByColumn) {
  struct Case {
    std::string text;
    Position at;
    size_t cursor;
  };
  // The input box ends at row 38 and grows upwards, one row per line (at most 6). The prompt
  // " [⚡ JOB] > " takes 12 columns; continuation lines are indented by 11.
  const std::string eight = "l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7";
  for (const Case& c :
       {Case{"hello", {12, 38}, 0}, Case{"hello", {15, 38}, 3}, Case{"hello", {100, 38}, 5},
        Case{"hello", {3, 38}, 0}, Case{"中x", {13, 38}, 0}, Case{"中x", {14, 38}, 3},
        Case{"中x", {15, 38}, 4}, Case{"ab\ncd", {11, 38}, 3}, Case{"ab\ncd", {12, 38}, 4},
        Case{"ab\ncd", {13, 37}, 1}, Case{eight, {12, 36}, 10}, Case{eight, {13, 33}, 1},
        Case{eight, {50, 38}, 17}}) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    f.app.input_line.text = c.text;
    f.app.input_line.history_index = 0;
    f.app.focus = Focus::Main;
    click(c.at.x, c.at.y);
    EXPECT_EQ(f.app.input_line.cursor, c.cursor);
    EXPECT_EQ(f.app.focus, Focus::Input);
    EXPECT_FALSE(f.app.input_line.history_index);
  }
}

// Row k of the input box goes to line k of the text, counted from its first line, wherever the
// cursor is and however the lines wrap.
TEST_F(MouseTest, InputClicksGoToTheLineOfTheirRowFromTheFirstLine) {
  f.app.input_line.text = "l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7";
  f.app.input_line.cursor = f.app.input_line.text.size();
  click(12, 33);  // the top row: l0
  EXPECT_EQ(f.app.input_line.cursor, 0u);
  f.app.input_line.cursor = f.app.input_line.text.size();
  click(50, 38);  // the bottom row: l5
  EXPECT_EQ(f.app.input_line.cursor, 17u);
  // The first line wraps onto the box's second row, which still goes to the second line.
  f.app.input_line.text = std::string(150, 'a') + "\nb";
  click(11, 38);
  EXPECT_EQ(f.app.input_line.cursor, 151u);
}

TEST_F(MouseTest, WheelMovesTheSidebarSelectionOrScrollsTheLog) {
  set_jobs({job_row("J1", kDone), job_row("J2", kDone), job_row("J3", kDone)});
  wheel_down(5, 10);
  EXPECT_EQ(f.app.sidebar.selected, 1u);
  EXPECT_EQ(f.app.focus, Focus::Sidebar);
  wheel_down(5, 10);
  wheel_down(5, 10);
  EXPECT_EQ(f.app.sidebar.selected, 2u);
  f.app.sidebar.selected.reset();
  wheel_up(5, 10);
  EXPECT_EQ(f.app.sidebar.selected, 0u);
  wheel_up(5, 10);
  EXPECT_EQ(f.app.sidebar.selected, 0u);

  f.app.main_view.records = {record("a", "x"), record("b", "y")};
  wheel_up(50, 30);
  EXPECT_EQ(f.app.main_view.scroll, 1u);
  EXPECT_EQ(f.app.focus, Focus::Main);
  EXPECT_FALSE(f.app.sidebar.focused);
  wheel_up(50, 23);  // the block's border counts
  EXPECT_EQ(f.app.main_view.scroll, 1u);
  wheel_down(50, 30);
  EXPECT_EQ(f.app.main_view.scroll, 0u);
  // Over the Display block (a tab active or not) or the input the wheel does nothing.
  f.app.focus = Focus::Input;
  wheel_up(50, 10);
  wheel_up(50, 38);
  EXPECT_EQ(f.app.main_view.scroll, 0u);
  EXPECT_EQ(f.app.focus, Focus::Input);
  open_display_tab_for(f.app, display_target::Preview{"card:0", "record"}, "a\nb\nc\n");
  wheel_up(50, 10);
  wheel_down(50, 10);
  EXPECT_EQ(f.app.main_view.scroll, 0u);
  EXPECT_EQ(f.app.focus, Focus::Input);
  EXPECT_EQ(f.app.tabs.active, 0u);
}

TEST_F(MouseTest, WheelOverAnEmptySidebarClearsItsSelection) {
  f.app.sidebar.selected = 3;
  f.app.sidebar.offset = 2;
  wheel_down(5, 10);
  EXPECT_FALSE(f.app.sidebar.selected);
  EXPECT_EQ(f.app.sidebar.offset, 0u);
}

TEST_F(MouseTest, OtherButtonsReleasesAndMovesDoNothing) {
  f.app.main_view.records = {record("a", "x")};
  for (MouseEventKind kind : {MouseEventKind::Up, MouseEventKind::Drag, MouseEventKind::Moved,
                              MouseEventKind::ScrollLeft, MouseEventKind::ScrollRight}) {
    click(111, 0, kind);
  }
  click(111, 0, MouseEventKind::Down, MouseButton::Right);
  click(111, 0, MouseEventKind::Down, MouseButton::Middle);
  EXPECT_FALSE(f.app.should_quit);
  EXPECT_EQ(f.app.focus, Focus::Input);
}

// The kill picker at 120x40: columns 18-101, rows 8-31, entries from row 9.
TEST_F(MouseTest, KillPickerTakesEveryClick) {
  set_jobs({job_row("J1", kRunning), job_row("J2", kRunning), job_row("J3", kDone)});
  f.handle(app_event::OpenKillPicker{});
  f.sent();
  click(111, 0);  // outside: closes, nothing else
  EXPECT_FALSE(f.app.kill_picker.open);
  EXPECT_FALSE(f.app.should_quit);
  f.handle(app_event::OpenKillPicker{});
  wheel_down(50, 20);
  click(50, 31);  // the bottom border: no entry is drawn there
  EXPECT_TRUE(f.app.kill_picker.open);
  f.app.input_line.text = "typed";
  click(50, 10);  // the second entry
  EXPECT_EQ(sent(), (Strings{"Eval(:kill J2)"}));
  EXPECT_FALSE(f.app.kill_picker.open);
  EXPECT_EQ(f.app.input_line.text, "");  // a kill is a submit: it clears the input line
  f.handle(app_event::OpenKillPicker{});
  click(50, 8);  // the top border counts as the first entry
  EXPECT_EQ(sent(), (Strings{"Eval(:kill J1)"}));
}

TEST_F(MouseTest, TargetsDialogClosesOnAClickOutside) {
  f.app.targets.dialog = TargetsDialog{};
  f.app.main_view.records = {record("a", "x"), record("b", "y")};
  wheel_up(50, 30);
  click(60, 20);  // inside, on no profile row
  EXPECT_TRUE(f.app.targets.dialog);
  EXPECT_EQ(f.app.main_view.scroll, 0u);
  click(0, 39);
  EXPECT_FALSE(f.app.targets.dialog);
  EXPECT_EQ(f.app.focus, Focus::Input);
}

TEST_F(MouseTest, NothingWhileAForegroundJobIsAttached) {
  f.app.foreground.emplace();
  click(111, 0);
  click(5, 38);
  EXPECT_FALSE(f.app.should_quit);
  EXPECT_EQ(f.app.focus, Focus::Input);
}

TEST_F(MouseTest, AnyEventAnywhereOnSmallScreensIsSafe) {
  for (const auto& [width, height] :
       std::vector<std::pair<std::uint16_t, std::uint16_t>>{{1, 1}, {3, 2}, {20, 6}, {40, 9}}) {
    for (MouseEventKind kind :
         {MouseEventKind::Down, MouseEventKind::ScrollDown, MouseEventKind::ScrollUp}) {
      for (std::uint16_t y = 0; y <= height; ++y) {
        for (std::uint16_t x = 0; x <= width; ++x) {
          AppFixture g;
          g.app.terminal_width = width;
          g.app.terminal_height = height;
          g.app.sidebar_mode = SidebarMode::Shown;
          g.app.main_view.records = {record("a", "x\ny")};
          g.app.tabs.list = {tab(display_target::Preview{"p", "p"})};
          g.app.tabs.active = 0;
          g.app.sidebar.rows = {{"J1", "x", "\u2705"}};
          g.app.input_line.text = "a\nb\nc";
          g.handle(app_event::Mouse{MouseEvent{kind, MouseButton::Left, x, y, {}}});
          EXPECT_LE(g.app.input_line.cursor, g.app.input_line.text.size());
        }
      }
    }
  }
}

}  // namespace
}  // namespace kov::tui
