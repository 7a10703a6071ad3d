#include "tui/app/keys/key_routing.h"

#include "tui/app/app_state.h"
#include "tui/app/focus.h"
#include "tui/app/foreground/foreground_input.h"
#include "tui/app/keys/input_line_keys.h"
#include "tui/app/keys/pane_keys.h"
#include "tui/app/lists/kill_picker.h"
#include "tui/app/prompt/completion.h"
#include "tui/app/targets/targets_dialog.h"

namespace kov::tui {
namespace {

using term::is_press;
using term::Key;
using term::KeyEvent;
using term::KeyModifiers;

// Ctrl+c: the character c with Ctrl among the modifiers.
bool ctrl(const KeyEvent& key, char32_t c) {
  return key.code.is_char(c) && key.modifiers.contains(KeyModifiers::Ctrl);
}

bool targets_shown(const App& app) {
  return app.targets.dialog || app.targets.error;
}

// What a stage of the key table did with a key: passed it on to the next stage, or took it, with
// the follow-up event it asks for when there is one.
struct Routed {
  bool taken = false;
  std::optional<AppEvent> follow_up;
};

const Routed kPassedOn{};

Routed taken(std::optional<AppEvent> follow_up = std::nullopt) {
  return Routed{true, std::move(follow_up)};
}

// While a foreground job is attached it has every key press; no chord, picker, dialog or pane
// sees one. Ctrl+Z detaches, Ctrl+Y copies, Ctrl+] claims or releases control; the controller's
// other keys go to the job as terminal bytes.
Routed route_to_foreground(App& app, const KeyEvent& key) {
  if (!app.foreground || !is_press(key)) return kPassedOn;
  if (ctrl(key, U'z')) {
    detach_foreground(app);
  } else if (ctrl(key, U'y')) {
    return taken(app_event::Copy{});
  } else if (ctrl(key, U']')) {
    toggle_foreground_control(app);
  } else if (app.foreground->role == protocol::ForegroundRole::Controller) {
    if (auto bytes = encode_key_for_pty(key, app.foreground->screen.application_cursor())) {
      send_foreground_input(app, std::move(*bytes));
    }
  }
  return taken();
}

// The open kill picker swallows every key press (Ctrl+D does not quit while it is open).
Routed route_to_kill_picker(App& app, const KeyEvent& key) {
  if (!kill_picker_open(app.kill_picker) || !is_press(key)) return kPassedOn;
  if (key.code.key == Key::Enter) {
    return taken(kill_picker_confirm(app));
  } else if (key.code.key == Key::Up) {
    kill_picker_move(app, -1);
  } else if (key.code.key == Key::Down) {
    kill_picker_move(app, +1);
  } else if (ctrl(key, U'c') || key.code.key == Key::Esc) {
    app.kill_picker = KillPicker{};
  }
  return taken();
}

Routed route_global_chord(App& app, const KeyEvent& key) {
  if (!is_press(key)) return kPassedOn;
  bool tab = key.code.key == Key::Tab;
  if ((tab && key.modifiers.contains(KeyModifiers::Shift)) || key.code.key == Key::BackTab) {
    return taken(app_event::ToggleMode{});
  } else if (ctrl(key, U'l')) {
    return taken(app_event::Clear{});
  } else if (ctrl(key, U'd')) {
    return taken(app_event::Quit{});
  } else if (ctrl(key, U'c')) {
    return taken(app_event::OpenKillPicker{});
  } else if (ctrl(key, U'y')) {
    return taken(app_event::Copy{});
  } else if (ctrl(key, U'r') && app.focus == Focus::Main && targets_shown(app)) {
    reload_targets_dialog(app);
  } else if (ctrl(key, U't')) {
    return taken(app_event::ToggleTargets{});
  } else if (tab && app.focus == Focus::Input) {
    complete_input(app);
  } else {
    return kPassedOn;
  }
  return taken();
}

// The Targets dialog (or its load error) keeps Enter, Esc and its motion keys, and R while a
// save offers a reconnect; every other key goes on to the pane with the focus.
Routed route_to_targets_dialog(App& app, const KeyEvent& key) {
  if (!targets_shown(app) || !is_press(key)) return kPassedOn;
  switch (key.code.key) {
    case Key::Esc:
      leave_targets_dialog(app);
      return taken();
    case Key::Enter:
      save_default_target(app);
      return taken();
    case Key::Up:
      move_targets_selection(app, -1);
      return taken();
    case Key::Down:
      move_targets_selection(app, +1);
      return taken();
    case Key::Home:
      select_first_target(app);
      return taken();
    case Key::End:
      select_last_target(app);
      return taken();
    default:
      break;
  }
  const bool r = key.code.is_char(U'r') || key.code.is_char(U'R');
  if (r && !key.modifiers.contains(KeyModifiers::Ctrl) && targets_dialog_offers_reconnect(app)) {
    reconnect_to_target(app);
    return taken();
  }
  return kPassedOn;
}

// Backspace and Delete outside the prompt kill or remove the row selected in the sidebar: from the
// main view or the sidebar while the sidebar is shown (whatever the kind of key event), and from
// the sidebar itself on a press while it is hidden (on a narrow terminal or after Ctrl+B).
bool kills_sidebar_selection(const App& app, const KeyEvent& key) {
  if (key.code.key != Key::Backspace && key.code.key != Key::Delete) return false;
  if (app.focus == Focus::Input || !app.sidebar.selected) return false;
  return sidebar_visible(app) || (app.focus == Focus::Sidebar && is_press(key));
}

std::optional<AppEvent> route_to_focus(App& app, const KeyEvent& key) {
  // Esc from the main view or the sidebar gives the keys back to the prompt: no click is needed
  // (mouse reporting may be off).
  if (is_press(key) && key.code.key == Key::Esc && app.focus != Focus::Input) {
    focus_on(app, Focus::Input);
    return std::nullopt;
  }
  if (kills_sidebar_selection(app, key)) return app_event::KillSelected{};
  if (app.focus == Focus::Input) return input_line_handle_key(app.input_line, key);
  return handle_pane_key(app, key);
}

}  // namespace

std::optional<AppEvent> route_key(App& app, const term::KeyEvent& key) {
  for (Routed (*stage)(App&, const KeyEvent&) :
       {route_to_foreground, route_to_kill_picker, route_global_chord, route_to_targets_dialog}) {
    Routed routed = stage(app, key);
    if (routed.taken) return std::move(routed.follow_up);
  }
  return route_to_focus(app, key);
}

}  // namespace kov::tui
