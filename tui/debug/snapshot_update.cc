/*
 * Copies the App's fields into a flat state record and stores it in the snapshot, turning enums
 * into their wire labels on the way.
 */
#include "tui/debug/snapshot_update.h"

#include "tui/app/tabs/display_tab_labels.h"

namespace kov::tui::debug {
namespace {

const char* focus_label(Focus focus) {
  switch (focus) {
    case Focus::Input:
      return "input";
    case Focus::Main:
      return "main";
    case Focus::Sidebar:
      return "sidebar";
  }
  // Reached for a value outside the enumerators. With no default case, compilers can warn when a
  // new Focus lacks a label.
  return "input";
}

std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::string mode_label(protocol::EvalMode mode) {
  // Whatever is not Cron reads as "Job".
  return mode == protocol::EvalMode::Cron ? "Cron" : "Job";
}

TuiDebugState debug_state_of(const App& app) {
  TuiDebugState state;
  state.mode = ascii_upper(mode_label(app.mode));
  state.focus = focus_label(app.focus);
  state.input = app.input_line.text;
  state.sidebar_visible = sidebar_visible(app);
  state.connected = app.link.connected;
  state.job_count = app.jobs.size();
  state.cron_count = app.crons.size();
  // With no active tab the optional stays empty, which goes out as null and not as tab 0.
  if (app.tabs.active) state.active_display_tab = *app.tabs.active;
  state.display_tab_labels = display_tab_labels(app.tabs.list);
  state.fg_active = app.foreground.has_value();
  state.should_quit = app.should_quit;
  state.terminal_width = app.terminal_width;
  state.terminal_height = app.terminal_height;
  return state;
}

void update_debug_snapshot(TuiDebugSnapshot& snapshot, const App& app) {
  // The state is complete before store_state is called, so the App is not read during the store.
  store_state(snapshot, debug_state_of(app));
}

}  // namespace kov::tui::debug
