/*
 * Draws whole screens from an App and compares them with pictures in the source. App state goes
 * through draw_ui into a Buffer, whose text is checked as rows and whose styles are checked at
 * chosen cells, given as column, then row, both from 0. The fixed sizes pin the layout at 80 and
 * 120 columns, where the sidebar and the status buttons come and go. The remaining tests cover the
 * sidebar's scroll offset, leftovers of an earlier frame and very small or large sizes. A change
 * to the layout moves the cell coordinates along with the pictures, so both have to be updated
 * together.
 */
#include "tui/view/draw_ui.h"

#include <gtest/gtest.h>

#include "tests/tui/view/screen_text.h"
#include "tui/app/state/tabs/display_tab.h"

namespace kov::tui::testing {
namespace {

using term::Color;

// Two jobs, three cards, a stream tab with colours and a preview tab, a two-line input, focus on
// the main view, connected, bound to a session, 05:07 UTC.
App busy_app() {
  // Returned by value, so each test gets its own App and can change it without touching the
  // others.
  App app = make_app();
  app.status_bar.session = "work";
  app.status_bar.connected = true;
  // The counts in the status bar are set apart from the sidebar rows and the records below. A job
  // added to one of them has to be added to the others by hand to keep the screen consistent.
  app.status_bar.jobs = 2;
  app.status_bar.running = 1;
  // The clock shows only in the 80-column picture, as 05:07. At 120 columns the buttons take that
  // part of the status row.
  app.wall_clock = 1699920000 + 5 * 3600 + 7 * 60;  // a midnight UTC, then 05:07
  app.focus = Focus::Main;
  // Each row holds the id, the label and the icon, but the icon is drawn first. The selection is
  // an index into this order, so 0 means J2.
  app.sidebar.rows = {{"J2", "sleep 30", "\U0001F504"}, {"J1", "echo hi", "\u2705"}};
  app.sidebar.selected = 0;
  using protocol::EvalMode;
  // The three records differ in what their cards must show: this one has output and a job id,
  // which appears in the title as [J1].
  app.main_view.records.push_back(
      {"echo hi", "hi\n", "J1", std::nullopt, EvalMode::Job, RecordStatus::Success});
  // The output is empty and the status pending, so the card shows the waiting text in place of
  // output.
  app.main_view.records.push_back(
      {"sleep 30", "", "J2", std::nullopt, EvalMode::Job, RecordStatus::Pending});
  // With no job id the title ends after the command, without brackets.
  app.main_view.records.push_back({"boom", "Error [offline]: kovd is not connected", std::nullopt,
                                   std::nullopt, EvalMode::Job, RecordStatus::Error});
  DisplayTab stream;
  stream.target = display_target::Stream{"J1", protocol::OutputStream::Stdout};
  // The escape sequences must turn into cell colours and take no columns: the picture has just
  // "red" on its row, and the colour is checked on the cell itself.
  set_tab_content(stream, "hi\n\x1b[31mred\x1b[0m\n");
  app.tabs.list.push_back(stream);
  DisplayTab preview;
  preview.target = display_target::Preview{"card:0", "record J1"};
  set_tab_content(preview, "mode: JOB");
  app.tabs.list.push_back(preview);
  // Index 0 makes the stream tab active, so its two lines fill the Display block. The text of the
  // preview tab appears in no picture; only its title does.
  app.tabs.active = 0;
  app.input_line.text = "echo one\ntwo";
  // The prompt takes columns 0 to 11, the lightning sign counting as two, so the text starts at
  // column 12 and cursor 2 lands on column 14, the "h" of "echo". The second input line is
  // indented to the same column 12.
  app.input_line.cursor = 2;
  return app;
}

TEST(DrawUi, FreshScreenAt80x24) {
  App app = make_app();
  const term::Buffer screen = draw_screen(app, 80, 24);
  // Every row of the picture ends with a bar, which keeps trailing blanks visible in the source.
  // The 24 rows are 1 for status, 13 for Display, 8 for the Command Log, 1 for input and 1 for the
  // hint.
  EXPECT_EQ(screen_rows(screen), text_rows(R"(
 JOB  J:0[clear] [sidebar ^B] [copy ^Y] [targets ^T] [kill ^C] [mouse] [quit ^D]|
┌ Display ─────────────────────────────────────────────────────────────────────┐|
│Use `:out J1` for a stdout snapshot, `:tail J1` to follow live stdout, or     │|
│`:err J1` for stderr.                                                         │|
│                                                                              │|
│                                                                              │|
│                                                                              │|
│                                                                              │|
│                                                                              │|
│                                                                              │|
│                                                                              │|
│                                                                              │|
│                                                                              │|
└──────────────────────────────────────────────────────────────────────────────┘|
┌ Command Log ─────────────────────────────────────────────────────────────────┐|
│                                                                              │|
│  Command Log                                                                 │|
│  Structured command records appear here after responses arrive.              │|
│  Use the upper display tabs for `:out`, `:tail`, `:err`, and previews.       │|
│                                                                              │|
│  Current mode: JOB                                                           │|
└──────────────────────────────────────────────────────────────────────────────┘|
 [⚡ JOB] >                                                                     |
JOB: Enter submit  •  Shift+Enter newline  •  Tab complete  •  Shift+Tab mode   |)"));

  // Unfocused blocks are dark gray, so are the placeholder and the help; the prompt is yellow and
  // the cursor a black-on-white cell right after it.
  EXPECT_EQ(screen.cell(0, 1).fg, Color::DarkGray);
  EXPECT_EQ(screen.cell(1, 2).fg, Color::DarkGray);
  EXPECT_EQ(screen.cell(3, 16).fg, Color::DarkGray);
  EXPECT_EQ(screen.cell(1, 22).fg, Color::Yellow);
  // Column 12 is the first one after the prompt. With no text there, the cursor still needs a cell
  // of its own, and column 13 shows that it is only one cell wide.
  EXPECT_EQ(screen.cell(12, 22).fg, Color::Black);
  EXPECT_EQ(screen.cell(12, 22).bg, Color::White);
  EXPECT_EQ(screen.cell(13, 22).bg, Color::Reset);
  // The hint dark gray on black over the whole row.
  EXPECT_EQ(screen.cell(0, 23).fg, Color::DarkGray);
  // The hint text ends before the last column, so this cell is padding and proves that the
  // background reaches the right edge.
  EXPECT_EQ(screen.cell(79, 23).bg, Color::Black);
  // Status row: the mode word black on cyan, the rest on dark gray, "[clear]" cyan when idle, the
  // other buttons gray.
  EXPECT_EQ(screen.cell(1, 0).fg, Color::Black);
  EXPECT_EQ(screen.cell(1, 0).bg, Color::Cyan);
  // Column 5 is the gap right after the mode word, the first cell that must no longer be cyan.
  EXPECT_EQ(screen.cell(5, 0).bg, Color::DarkGray);
  EXPECT_EQ(screen.cell(9, 0).fg, Color::Cyan);
  EXPECT_EQ(screen.cell(9, 0).bg, Color::DarkGray);
  EXPECT_EQ(screen.cell(17, 0).fg, Color::Gray);
}

TEST(DrawUi, BusyScreenAt120x40) {
  App app = busy_app();
  const term::Buffer screen = draw_screen(app, 120, 40);
  // The sidebar takes columns 0 to 29 and the main view starts at 30. The second input line costs
  // the blocks one row: 1 status, 22 Display, 14 Command Log, 2 input and 1 hint make 40. The log
  // has 12 rows inside its border and three cards of 3 rows need 9, so the cards sit at the bottom
  // with 3 blank rows above.
  EXPECT_EQ(screen_rows(screen), text_rows(R"(
 JOB  session:work J:2 (1 running)  C:0  kovd:ok [clear] [sidebar ^B] [copy ^Y] [targets ^T] [kill ^C] [mouse] [quit ^D]|
┌ Jobs ──────────────────────┐┌ Display ───────────────────────────────────────────────────────────────────────────────┐|
│🔄 J2 sleep 30              ││ stdout J1  ×  record J1  ×                                                             │|
│✅ J1 echo hi               ││hi                                                                                      │|
│                            ││red                                                                                     │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            │└────────────────────────────────────────────────────────────────────────────────────────┘|
│                            │┌ Command Log ───────────────────────────────────────────────────────────────────────────┐|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││                                                                                        │|
│                            ││┌ JOB > echo hi [J1] ──────────────────────────────────────────────────────────────────┐│|
│                            │││hi                                                                                    ││|
│                            ││└──────────────────────────────────────────────────────────────────────────────────────┘│|
│                            ││┌ JOB > sleep 30 [J2] ─────────────────────────────────────────────────────────────────┐│|
│                            │││⏳ waiting...                                                                         ││|
│                            ││└──────────────────────────────────────────────────────────────────────────────────────┘│|
│                            ││┌ JOB > boom ──────────────────────────────────────────────────────────────────────────┐│|
│                            │││Error [offline]: kovd is not connected                                                ││|
│                            ││└──────────────────────────────────────────────────────────────────────────────────────┘│|
└────────────────────────────┘└────────────────────────────────────────────────────────────────────────────────────────┘|
 [⚡ JOB] > echo one                                                                                                    |
           two                                                                                                          |
Display: Click tab to switch  •  × closes tab  •  Ctrl+Y copy active tab  •  Shift+Tab mode  •  Ctrl+L clears when idle |)"));

  // Focus on the main view: both of its blocks cyan, the sidebar dark gray.
  EXPECT_EQ(screen.cell(30, 1).fg, Color::Cyan);
  // Row 23 is the top border of the Command Log, right below the Display block, which ends at row
  // 22.
  EXPECT_EQ(screen.cell(30, 23).fg, Color::Cyan);
  EXPECT_EQ(screen.cell(0, 1).fg, Color::DarkGray);
  // The selected sidebar row: icon yellow and id cyan on white, the label black on white, bold.
  EXPECT_EQ(screen.cell(1, 2).fg, Color::Yellow);
  // The icon is wide and takes columns 1 and 2, a space follows, the id starts at 4 and the label
  // at 7.
  EXPECT_EQ(screen.cell(1, 2).bg, Color::White);
  EXPECT_EQ(screen.cell(4, 2).fg, Color::Cyan);
  EXPECT_EQ(screen.cell(7, 2).fg, Color::Black);
  // Column 20 lies past the end of the label, so the highlight must fill the row and not just the
  // text.
  EXPECT_EQ(screen.cell(20, 2).bg, Color::White);
  EXPECT_TRUE(screen.cell(20, 2).modifiers.contains(term::Modifier::Bold));
  EXPECT_EQ(screen.cell(7, 3).bg, Color::Reset);
  // The active tab black on white, the other white on dark gray; the output's colours kept.
  EXPECT_EQ(screen.cell(31, 2).bg, Color::White);
  EXPECT_EQ(screen.cell(31, 2).fg, Color::Black);
  // A tab title takes 14 columns here, its blanks and the × included: the first covers 31 to 44
  // and the second starts at 45.
  EXPECT_EQ(screen.cell(45, 2).bg, Color::DarkGray);
  EXPECT_EQ(screen.cell(31, 3).fg, Color::White);
  EXPECT_EQ(screen.cell(31, 4).fg, Color::Red);
  // Card borders by status: success green, pending yellow, error red.
  EXPECT_EQ(screen.cell(31, 27).fg, Color::Green);
  // Each card is 3 rows high, two borders around one line of output, so the top borders lie at
  // rows 27, 30 and 33. Longer output in busy_app would shift them.
  EXPECT_EQ(screen.cell(31, 30).fg, Color::Yellow);
  EXPECT_EQ(screen.cell(31, 33).fg, Color::Red);
  // The cursor on the third character of the input.
  EXPECT_EQ(screen.cell(14, 37).bg, Color::White);
  EXPECT_EQ(screen.cell(13, 37).bg, Color::Reset);
}

TEST(DrawUi, BusyScreenAt80x24) {
  App app = busy_app();
  // Two input lines leave 20 rows for the blocks, 12 for Display and 8 for the log. Inside its
  // border the log has 6 rows, room for two cards of 3, so the oldest record is the one left out.
  const term::Buffer screen = draw_screen(app, 80, 24);
  // No sidebar below 100 columns; with the session no room for the buttons; the newest cards only.
  EXPECT_EQ(screen_rows(screen), text_rows(R"(
 JOB  session:work J:2 (1 running)  C:0  kovd:ok  mouse:ui  05:07               |
┌ Display ─────────────────────────────────────────────────────────────────────┐|
│ stdout J1  ×  record J1  ×                                                   │|
│hi                                                                            │|
│red                                                                           │|
│                                                                              │|
│                                                                              │|
│                                                                              │|
│                                                                              │|
│                                                                              │|
│                                                                              │|
│                                                                              │|
└──────────────────────────────────────────────────────────────────────────────┘|
┌ Command Log ─────────────────────────────────────────────────────────────────┐|
│┌ JOB > sleep 30 [J2] ───────────────────────────────────────────────────────┐│|
││⏳ waiting...                                                               ││|
│└────────────────────────────────────────────────────────────────────────────┘│|
│┌ JOB > boom ────────────────────────────────────────────────────────────────┐│|
││Error [offline]: kovd is not connected                                      ││|
│└────────────────────────────────────────────────────────────────────────────┘│|
└──────────────────────────────────────────────────────────────────────────────┘|
 [⚡ JOB] > echo one                                                            |
           two                                                                  |
Display: Click tab to switch  •  × closes tab  •  Ctrl+Y copy active tab  •  Shi|)"));
  // Column 6 is the start of "session:work" and column 41 the start of "kovd:ok", which is green
  // because the App is connected.
  EXPECT_EQ(screen.cell(6, 0).fg, Color::Yellow);
  EXPECT_EQ(screen.cell(41, 0).fg, Color::Green);
}

TEST(DrawUi, SidebarRowsStartWhereTheListRulePutsThem) {
  App app = busy_app();
  // An offset past the end counts as the last item, here 1, and the selection at 0 lies above
  // that, so the list starts at 0 again. Without this rule the sidebar would be empty.
  app.sidebar.offset = 7;  // past the two rows, with the first selected
  const term::Buffer screen = draw_screen(app, 120, 40);
  // Row 0 is the status row and row 1 the top border, so the first job is on row 2.
  EXPECT_TRUE(screen_rows(screen)[2].starts_with("│🔄 J2 sleep 30")) << screen_rows(screen)[2];
  EXPECT_EQ(app.sidebar.offset, 7u);  // drawing only reads the App
}

TEST(DrawUi, StaleCellsOfAnEarlierFrameAreGone) {
  App app = make_app();
  term::Buffer buffer(term::Rect{0, 0, 80, 24});
  // The text goes where the fresh screen has only blanks inside the Display block. No new text
  // covers that spot, so it disappears only if drawing also resets the cells it leaves empty.
  buffer.set_string(40, 5, "stale", {});
  term::Frame frame(buffer);
  draw_ui(frame, app);
  EXPECT_EQ(screen_text(buffer, 40, 5, 5), "     ");
}

TEST(DrawUi, EverySizeDownToNothingDraws) {
  // The sizes include no cells at all, areas too small for a border with something inside, and one
  // far larger than the pictures above. The test asks only that drawing gets through and the
  // buffer keeps its size; what is drawn is not compared.
  for (const auto& [width, height] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
           {0, 0}, {1, 1}, {2, 5}, {5, 3}, {20, 2}, {29, 6}, {31, 7}, {100, 4}, {300, 100}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    // Round 0 has no popup, round 1 opens the kill picker and round 2 sets a target error. The App
    // is built anew each time, so the two never overlap. Nine sizes make 27 draws; the trace names
    // the size but not the round.
    for (int popup = 0; popup < 3; ++popup) {
      App app = busy_app();
      app.sidebar_mode = SidebarMode::Shown;
      if (popup == 1) app.kill_picker = KillPicker{true, 0};
      if (popup == 2) app.targets.error = "failed to load target settings: x";
      const term::Buffer screen = draw_screen(app, width, height);
      EXPECT_EQ(screen.area(), (term::Rect{0, 0, width, height}));
    }
  }
}

}  // namespace
}  // namespace kov::tui::testing
