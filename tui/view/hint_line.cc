/*
 * Picks one line of key help from the App's state and draws it as an unwrapped row. Open popups
 * are checked first, then the focused part of the screen decides, with the evaluation mode or the
 * active tab choosing between two wordings.
 */
#include "tui/view/hint_line.h"

#include <fmt/format.h>

#include "tui/app/app_state.h"
#include "tui/app/lists/kill_picker.h"
#include "tui/app/targets/targets_dialog.h"
#include "tui/term/widgets.h"

namespace kov::tui {

std::string hint_text(const App& app) {
  const bool job = app.mode == protocol::EvalMode::Job;
  // The picker is tested before the Targets dialog, so its keys are shown if both are open.
  if (kill_picker_open(app.kill_picker)) {
    return job ? "Kill picker: Enter kill  \u2022  Esc close"
               : "Remove picker: Enter remove  \u2022  Esc close";
  }
  if (app.targets.dialog || app.targets.error) {
    // Each optional piece brings its own separator, the save key after it and the reconnect key
    // before it, so leaving either out leaves no stray bullet.
    return fmt::format(
        "Targets: Up/Down/Home/End select  \u2022  {}Ctrl+R reload  \u2022  Esc/Ctrl+T close  "
        "\u2022  Ctrl+Y copy  \u2022  Shift+Tab mode{}",
        targets_dialog_offers_save(app) ? "Enter save default  \u2022  " : "",
        targets_dialog_offers_reconnect(app) ? "  \u2022  R reconnect now" : "");
  }
  switch (app.focus) {
    case Focus::Input:
      return job ? "JOB: Enter submit  \u2022  Shift+Enter newline  \u2022  Tab complete  \u2022  "
                   "Shift+Tab mode"
                 : "CRON: Enter schedule + command  \u2022  Shift+Enter newline  \u2022  Tab "
                   "complete  \u2022  Shift+Tab mode";
    case Focus::Main:
      return app.tabs.active
                 ? "Display: Click tab to switch  \u2022  \u00D7 closes tab  \u2022  Ctrl+Y copy "
                   "active tab  \u2022  Shift+Tab mode  \u2022  Ctrl+L clears when idle"
                 : "Command log: Click cards to inspect  \u2022  Ctrl+Y copy latest record  "
                   "\u2022  Shift+Tab mode  \u2022  :out/:err snapshot  \u2022  :tail follows "
                   "live output";
    // Leaves the switch for the return below, which also gives the function a result after the
    // switch.
    case Focus::Sidebar:
      break;
  }
  return "Sidebar: Click row to open  \u2022  Del/Backspace kill or remove  \u2022  Up/Down move  "
         "\u2022  Enter open  \u2022  Shift+Tab mode  \u2022  Ctrl+B toggle";
}

void draw_hint_line(const App& app, term::Rect row, term::Buffer& buffer) {
  term::render(term::Paragraph{term::Text(term::Line(hint_text(app))),
                               term::fg_bg(term::Color::DarkGray, term::Color::Black)},
               row, buffer);
}

}  // namespace kov::tui
