/*
 * Turns an App into the debug view of it and checks the result, both straight from
 * debug_state_of() and through update_debug_snapshot(), which stores it in a snapshot object. Each
 * test builds its own app with make_app() and sets just the fields it is about, so the rest of
 * what it sees comes from that app's defaults. A snapshot marked as poisoned keeps the state it
 * already holds.
 */
#include "tui/debug/snapshot_update.h"

#include <gtest/gtest.h>

#include "tui/app/app.h"

namespace kov::tui::debug {
namespace {

TEST(SnapshotUpdate, StateOfAFreshApp) {
  App app = make_app();
  auto snapshot = new_debug_snapshot();
  update_debug_snapshot(*snapshot, app);
  // The braces fill TuiDebugState by position, so moving a field there changes what these values
  // mean.
  EXPECT_EQ(snapshot->state,
            (TuiDebugState{
                "JOB", "input", "", false, false, 0, 0, std::nullopt, {}, false, false, 80, 24}));
  EXPECT_FALSE(snapshot->frame.has_value());
}

TEST(SnapshotUpdate, FieldsFollowTheApp) {
  App app = make_app();
  app.mode = protocol::EvalMode::Cron;
  app.focus = Focus::Sidebar;
  app.input_line.text = "a\nb";
  app.link.connected = true;
  app.should_quit = true;
  app.terminal_width = 120;
  app.terminal_height = 40;
  const TuiDebugState state = debug_state_of(app);
  EXPECT_EQ(state.mode, "CRON");
  EXPECT_EQ(state.focus, "sidebar");
  EXPECT_EQ(state.input, "a\nb");
  EXPECT_TRUE(state.connected);
  EXPECT_TRUE(state.should_quit);
  EXPECT_EQ(state.terminal_width, 120);
  EXPECT_EQ(state.terminal_height, 40);
  app.focus = Focus::Main;
  EXPECT_EQ(debug_state_of(app).focus, "main");
  EXPECT_EQ(mode_label(protocol::EvalMode::Job), "Job");
  EXPECT_EQ(mode_label(protocol::EvalMode::Cron), "Cron");
}

TEST(SnapshotUpdate, SidebarVisibility) {
  // Auto changes over between 99 and 100 columns. Hidden and Shown are tried at 200 and 40, where
  // Auto would decide the opposite.
  struct Case {
    SidebarMode mode;
    std::uint16_t width;
    bool visible;
  } cases[] = {
      {SidebarMode::Auto, 99, false},
      {SidebarMode::Auto, 100, true},
      {SidebarMode::Hidden, 200, false},
      {SidebarMode::Shown, 40, true},
  };
  for (const auto& c : cases) {
    App app = make_app();
    app.sidebar_mode = c.mode;
    app.terminal_width = c.width;
    EXPECT_EQ(debug_state_of(app).sidebar_visible, c.visible) << c.width;
  }
}

TEST(SnapshotUpdate, DisplayTabsAndForeground) {
  App app = make_app();
  DisplayTab stream;
  stream.target = display_target::Stream{"J3", protocol::OutputStream::Stdout};
  stream.follow = true;
  DisplayTab preview;
  preview.target = display_target::Preview{"card:2", "record 2"};
  app.tabs.list = {stream, preview};
  app.tabs.active = 1;
  const TuiDebugState state = debug_state_of(app);
  EXPECT_EQ(state.active_display_tab, std::optional<std::uint64_t>(1));
  // The preview is labelled by its title, not by its key "card:2"; "follow" comes from the
  // stream's flag.
  EXPECT_EQ(state.display_tab_labels,
            (std::vector<std::string>{" follow stdout J3  × ", " record 2  × "}));
  EXPECT_FALSE(state.fg_active);
}

TEST(SnapshotUpdate, PoisonedSnapshotKeepsItsState) {
  App app = make_app();
  app.mode = protocol::EvalMode::Cron;
  auto snapshot = new_debug_snapshot();
  snapshot->poisoned = true;
  update_debug_snapshot(*snapshot, app);
  // The app is in Cron mode, so an update that went through would have left "CRON" here.
  EXPECT_EQ(snapshot->state.mode, "JOB");
}

}  // namespace
}  // namespace kov::tui::debug
