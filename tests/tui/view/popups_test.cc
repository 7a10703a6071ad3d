/*
 * Draws a whole App at 80x24 and compares chosen rows, cell colours and the hint line with the
 * expected picture for the job picker, the cron picker and a targets dialog that could not load.
 * The tests set fields of a fresh App directly instead of sending events, so they check drawing
 * apart from the event handlers. Expected rows are tied to fixed screen positions, so a change to
 * a popup's size or place breaks many of them at once.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/tui/view/screen_text.h"
#include "tui/view/hint_line.h"

namespace kov::tui::testing {
namespace {

using term::Color;

JobRow job(std::string id, std::string label, protocol::JobStatus status) {
  JobRow row;
  row.id = std::move(id);
  row.label = std::move(label);
  row.status = status;
  return row;
}

// The popup at 80x24: columns 12 to 67, rows 5 to 18 (12 inner rows).
TEST(KillPickerPopup, ListsRunningJobsFromTheFirstWithoutScrolling) {
  App app = make_app();
  // J0 is finished, so the picker leaves it out: the first inner row, 6, shows J1, and J12 in row
  // 17 is the last that fits.
  app.jobs.push_back(job("J0", "done already", protocol::job_status::Done{}));
  for (int i = 1; i <= 15; ++i) {
    app.jobs.push_back(
        job(fmt::format("J{}", i), fmt::format("sleep {}", i), protocol::job_status::Running{}));
  }
  // The selection counts from zero among the listed jobs, so 14 means J15. The list does not
  // scroll to it.
  app.kill_picker = KillPicker{true, 14};
  const term::Buffer screen = draw_screen(app, 80, 24);
  EXPECT_EQ(screen_text(screen, 12, 5, 56),
            "┌ Running Jobs ────────────────────────────────────────┐");
  EXPECT_EQ(screen_text(screen, 12, 6, 56),
            "│🔄 J1 sleep 1                                         │");
  EXPECT_EQ(screen_text(screen, 12, 17, 56),
            "│🔄 J12 sleep 12                                       │");
  EXPECT_EQ(screen_text(screen, 12, 18, 56),
            "└ Enter kill   Esc close ──────────────────────────────┘");
  EXPECT_EQ(screen.cell(12, 5).fg, Color::Cyan);
  // Column 12 is the border, the icon takes 13 and 14, a space 15, so 16 is the first character of
  // the id.
  EXPECT_EQ(screen.cell(16, 6).fg, Color::White);
  // The selected entry (the 15th) is below the popup: no row is highlighted.
  for (std::uint16_t y = 6; y < 18; ++y) EXPECT_NE(screen.cell(20, y).bg, Color::White) << y;
  // The hint names the picker.
  EXPECT_EQ(hint_text(app), "Kill picker: Enter kill  •  Esc close");

  // Index 1 is J2, in row 6 + 1 = 7. Its text ends at column 25, so column 30 shows that the
  // highlight runs on past the text.
  app.kill_picker.selected = 1;
  const term::Buffer selected = draw_screen(app, 80, 24);
  EXPECT_EQ(selected.cell(30, 7).bg, Color::White);
  EXPECT_EQ(selected.cell(30, 7).fg, Color::Black);
  EXPECT_EQ(selected.cell(30, 6).bg, Color::Reset);
}

TEST(KillPickerPopup, EmptyPickerSaysSoCentred) {
  App app = make_app();
  app.kill_picker = KillPicker{true, std::nullopt};
  term::Buffer screen = draw_screen(app, 80, 24);
  EXPECT_EQ(screen_text(screen, 12, 6, 56),
            "│                   No running jobs.                   │");
  // The message has 16 characters in 54 inner columns: (54 - 16) / 2 = 19 blanks, so it starts at
  // column 13 + 19 = 32.
  EXPECT_EQ(screen.cell(32, 6).fg, Color::DarkGray);
  // The popup clears what was under it.
  EXPECT_EQ(screen_text(screen, 12, 8, 56), "│" + std::string(54, ' ') + "│");

  // The picker stays open; changing the mode alone turns its title, empty text, key help and hint
  // from jobs to crons.
  app.mode = protocol::EvalMode::Cron;
  screen = draw_screen(app, 80, 24);
  EXPECT_EQ(screen_text(screen, 12, 5, 10), "┌ Crons ──");
  EXPECT_EQ(screen_text(screen, 12, 6, 56),
            "│                      No crons.                       │");
  EXPECT_EQ(screen_text(screen, 12, 18, 28), "└ Enter remove   Esc close ─");
  EXPECT_EQ(hint_text(app), "Remove picker: Enter remove  •  Esc close");
}

TEST(TargetsDialogView, LoadErrorUnderTheCloseTitle) {
  App app = make_app();
  app.targets.error =
      "failed to load target settings: parse config /home/u/.config/kov-shell/client.toml";
  const term::Buffer screen = draw_screen(app, 80, 24);
  // 82 by 78 percent of 80x24: columns 7 to 72, rows 3 to 21.
  EXPECT_EQ(
      screen_text(screen, 7, 3, 66), "┌ Targets " + [] {
        // The line character is several bytes long in UTF-8, so the fill constructor of
        // std::string cannot repeat it. The title part takes 10 columns and the corner 1, which
        // leaves 66 - 11 = 55.
        std::string rule;
        for (int i = 0; i < 55; ++i) rule += "─";
        return rule;
      }() + "┐");
  // The message is longer than the 64 inner columns, so it wraps at the space before the path
  // instead of splitting the path.
  EXPECT_EQ(screen_text(screen, 7, 4, 66),
            "│failed to load target settings: parse config                    │");
  EXPECT_EQ(screen_text(screen, 7, 5, 66),
            "│/home/u/.config/kov-shell/client.toml                           │");
  EXPECT_EQ(screen_text(screen, 7, 21, 29), "└ Ctrl+R reload   Esc close ─");
  EXPECT_EQ(screen.cell(8, 4).fg, Color::White);
  EXPECT_EQ(hint_text(app),
            "Targets: Up/Down/Home/End select  •  Ctrl+R reload  •  Esc/Ctrl+T close  •  Ctrl+Y "
            "copy  •  Shift+Tab mode");
}

TEST(HintLine, FollowsTheFocus) {
  struct Case {
    Focus focus;
    protocol::EvalMode mode;
    bool tab;
    std::string start;
  };
  for (const Case& c : {
           Case{Focus::Input, protocol::EvalMode::Job, false, "JOB: Enter submit  •  "},
           Case{Focus::Input, protocol::EvalMode::Cron, false, "CRON: Enter schedule + command"},
           Case{Focus::Main, protocol::EvalMode::Job, true, "Display: Click tab to switch"},
           Case{Focus::Main, protocol::EvalMode::Job, false, "Command log: Click cards"},
           Case{Focus::Sidebar, protocol::EvalMode::Cron, false, "Sidebar: Click row to open"},
       }) {
    SCOPED_TRACE(c.start);
    App app = make_app();
    app.focus = c.focus;
    app.mode = c.mode;
    if (c.tab) app.tabs.active = 0;
    // Comparing just the prefix leaves the rest of the hint free to change. A hint shorter than
    // the prefix fails the comparison, since substr from 0 does not throw.
    EXPECT_EQ(hint_text(app).substr(0, c.start.size()), c.start);
  }
}

}  // namespace
}  // namespace kov::tui::testing
