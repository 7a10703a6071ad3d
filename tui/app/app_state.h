#pragma once
// The whole state of the kov-tui screen: the App that the run loop owns and the one dispatcher
// (tui/app/app.h) hands to every handler with each event. It holds no terminal, socket or clock.

#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/eval_mode.h"
#include "tui/app/state/cards_state.h"
#include "tui/app/state/daemon_link.h"
#include "tui/app/state/foreground_attachment_state.h"
#include "tui/app/state/lists/job_rows.h"
#include "tui/app/state/lists/kill_picker_state.h"
#include "tui/app/state/lists/sidebar.h"
#include "tui/app/state/screen/clipboard_write.h"
#include "tui/app/state/screen/command_record.h"
#include "tui/app/state/screen/focus_state.h"
#include "tui/app/state/screen/input_line.h"
#include "tui/app/state/screen/status_bar.h"
#include "tui/app/state/tabs/display_tabs_state.h"
#include "tui/app/state/targets_state.h"

namespace kov::tui {

// Auto shows the sidebar from 100 columns on.
enum class SidebarMode { Hidden, Shown, Auto };

struct App {
  InputLine input_line;
  Sidebar sidebar;
  DisplayTabs tabs;
  std::optional<ForegroundAttachment> foreground;
  KillPicker kill_picker;
  MainView main_view;
  JobList jobs;
  CronList crons;
  StatusBar status_bar;
  Targets targets;
  Cards cards;
  DaemonLink link;
  std::vector<ClipboardWrite> clipboard_writes;  // for the run loop to write between frames
  std::uint16_t terminal_width = 80;
  std::uint16_t terminal_height = 24;
  protocol::EvalMode mode = protocol::EvalMode::Job;
  bool mouse_capture = true;
  bool should_quit = false;
  SidebarMode sidebar_mode = SidebarMode::Auto;
  Focus focus = Focus::Input;
  // Seconds since 1970-01-01T00:00:00Z for the status row's clock. Nothing in the App reads a
  // clock: the run loop stores the time here before each frame.
  std::int64_t wall_clock = 0;
};

// Shown, or Auto on a terminal of at least 100 columns.
bool sidebar_visible(const App& app);

// The status bar's idle flag from whether any tracked request is waiting.
void update_idle(App& app);

}  // namespace kov::tui
