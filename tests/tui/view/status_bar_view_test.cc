/*
 * Checks the one-line status bar: the info pieces on the left, the buttons on the right, and how
 * the width is shared between them. The helpers for button width, button list and session label
 * are tested on their own first, then draw_status_bar is drawn into a buffer one row high. The
 * clock is passed in as a number of seconds, so the results do not depend on the time of the run.
 */
#include "tui/view/status_bar_view.h"

#include <gtest/gtest.h>

#include "tests/tui/view/screen_text.h"
#include "tui/app/screen/session_label.h"
#include "tui/app/screen/status_buttons.h"

namespace kov::tui::testing {
namespace {

using term::Color;

term::Buffer draw_bar(const StatusBar& bar, std::uint16_t width, std::int64_t clock = 0) {
  term::Buffer buffer(term::Rect{0, 0, width, 1});
  draw_status_bar(bar, clock, buffer.area(), buffer);
  return buffer;
}

// These labels with their spaces are 71 columns wide. The widths and column numbers in the tests
// below follow from that, so a changed label means working them out again.
constexpr std::string_view kButtons =
    "[clear] [sidebar ^B] [copy ^Y] [targets ^T] [kill ^C] [mouse] [quit ^D]";

TEST(StatusButtons, WidthOfTheButtonArea) {
  struct Case {
    std::optional<std::string> session;
    std::uint16_t available;
    std::uint16_t width;
  };
  // Without a session the buttons get up to 71 columns and are cut when fewer are available. With
  // a session they show whole or not at all: "work" needs 71 + 18 = 89, where 18 is the 6 columns
  // before the label and the 12 of "session:work".
  for (const Case& c : {Case{std::nullopt, 100, 71}, Case{std::nullopt, 71, 71},
                        Case{std::nullopt, 60, 60}, Case{std::nullopt, 0, 0}, Case{"work", 89, 71},
                        Case{"work", 88, 0}, Case{"work", 200, 71}}) {
    SCOPED_TRACE(c.available);
    StatusBar bar;
    bar.session = c.session;
    EXPECT_EQ(status_buttons_width(bar, c.available), c.width);
  }
}

TEST(StatusButtons, LabelsEventsAndTheIdleColour) {
  const std::vector<StatusButton> idle = status_buttons(true);
  std::string labels;
  // A space follows each label, the last one too, so the expected text gets one more space at its
  // end.
  for (const StatusButton& b : idle) labels += std::string(b.label) + " ";
  EXPECT_EQ(labels, std::string(kButtons) + " ");
  // The events are checked by position, so a button's place in the list must match its label in
  // kButtons.
  EXPECT_TRUE(std::holds_alternative<app_event::Clear>(idle[0].event));
  EXPECT_TRUE(std::holds_alternative<app_event::ToggleSidebar>(idle[1].event));
  EXPECT_TRUE(std::holds_alternative<app_event::Copy>(idle[2].event));
  EXPECT_TRUE(std::holds_alternative<app_event::ToggleTargets>(idle[3].event));
  EXPECT_TRUE(std::holds_alternative<app_event::OpenKillPicker>(idle[4].event));
  EXPECT_TRUE(std::holds_alternative<app_event::ToggleMouseCapture>(idle[5].event));
  EXPECT_TRUE(std::holds_alternative<app_event::Quit>(idle[6].event));
  EXPECT_EQ(idle[0].color, Color::Cyan);
  EXPECT_EQ(status_buttons(false)[0].color, Color::DarkGray);
  EXPECT_EQ(idle[6].color, Color::Gray);
}

TEST(SessionLabel, CutAfterTwentyCharacters) {
  EXPECT_EQ(session_label("work"), "session:work");
  EXPECT_EQ(session_label("abcdefghijklmnopqrst"), "session:abcdefghijklmnopqrst");
  EXPECT_EQ(session_label("abcdefghijklmnopqrstu"), "session:abcdefghijklmnopqrst\u2026");
  // Characters, not bytes.
  EXPECT_EQ(session_label("ééééééééééééééééééééé"), "session:éééééééééééééééééééé\u2026");
}

TEST(StatusBarView, ButtonsOnTheRightInfoOnTheLeft) {
  StatusBar bar;
  const term::Buffer wide = draw_bar(bar, 100, 13 * 3600 + 5 * 60 + 59);
  // The buttons start at column 100 - 71 = 29. The info text is cut there, so the mouse state and
  // the clock do not show at this width.
  EXPECT_EQ(screen_text(wide, 0, 0, 29), " JOB  J:0 (-)  C:0  kovd:--  ");
  EXPECT_EQ(screen_text(wide, 29, 0, 71), kButtons);
  // At 60 columns the buttons take the whole row, cut.
  const term::Buffer narrow = draw_bar(bar, 60);
  EXPECT_EQ(screen_text(narrow, 0, 0, 60), kButtons.substr(0, 60));
}

TEST(StatusBarView, InfoPieces) {
  struct Case {
    const char* name;
    StatusBar bar;
    std::int64_t clock;
    std::string text;
  };
  StatusBar online;
  online.connected = true;
  online.jobs = 3;
  online.running = 2;
  online.crons = 1;
  online.mouse_capture = false;
  online.mode = protocol::EvalMode::Cron;
  StatusBar no_running;
  no_running.jobs = 4;
  no_running.session = "abcdefghijklmnopqrstu";
  for (const Case& c : {
           // Whole days and the seconds are dropped from the clock: 365 days and 23:59:59 show as
           // 23:59. A negative clock shows 00:00.
           Case{"offline, idle", StatusBar{}, 0, " JOB  J:0 (-)  C:0  kovd:--  mouse:ui  00:00"},
           Case{"online, cron mode", online, 86400 * 365 + 23 * 3600 + 59 * 60 + 59,
                " CRON  J:3 (2 running)  C:1  kovd:ok  mouse:text  23:59"},
           Case{"clock before 1970", StatusBar{}, -5000,
                " JOB  J:0 (-)  C:0  kovd:--  mouse:ui  00:00"},
           Case{"session and no running job", no_running, 0,
                " JOB  session:abcdefghijklmnopqrst\u2026 J:4 (-)  C:0  kovd:--  mouse:ui  00:00"},
       }) {
    SCOPED_TRACE(c.name);
    // At 200 columns the buttons leave 129 for the info text, enough to show each of these cases
    // uncut.
    const term::Buffer buffer = draw_bar(c.bar, 200, c.clock);
    EXPECT_EQ(screen_text(buffer, 0, 0, 200).substr(0, c.text.size()), c.text);
  }
}

TEST(StatusBarView, Colours) {
  StatusBar bar;
  bar.session = "s";
  bar.idle = false;
  // The buttons begin at column 120 - 71 = 49, so the clock is covered. The columns below point
  // into the mode (1), session (6), job count (16), connection (31), mouse state (40), "[clear]"
  // (50) and "[sidebar ^B]" (60).
  const term::Buffer off = draw_bar(bar, 120);
  // " JOB  session:s J:0 (-)  C:0  kovd:--  mouse:ui  00:00"
  EXPECT_EQ(off.cell(1, 0).bg, Color::Cyan);
  EXPECT_EQ(off.cell(6, 0).fg, Color::Yellow);
  EXPECT_EQ(off.cell(16, 0).fg, Color::White);
  EXPECT_EQ(off.cell(31, 0).fg, Color::Red);
  EXPECT_EQ(off.cell(40, 0).fg, Color::DarkGray);
  EXPECT_EQ(off.cell(50, 0).fg, Color::DarkGray);
  EXPECT_EQ(off.cell(60, 0).bg, Color::DarkGray);
  // While a request waits "[clear]" is dark gray on dark gray: there, but not visible.
  EXPECT_EQ(off.cell(49, 0).symbol(), "[");
  EXPECT_EQ(off.cell(49, 0).fg, Color::DarkGray);
  EXPECT_EQ(off.cell(49, 0).bg, Color::DarkGray);
  bar.connected = true;
  // The connection text stays in the same columns when its state changes, so column 31 can be
  // checked again for the new colour.
  EXPECT_EQ(draw_bar(bar, 120).cell(31, 0).fg, Color::Green);
}

}  // namespace
}  // namespace kov::tui::testing
