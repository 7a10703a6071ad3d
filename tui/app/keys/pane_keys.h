#pragma once
// Keys for the main view and the sidebar, when they have the focus. Only presses count.
//
// Main view: PageUp / PageDown scroll the Command Log by five records (towards the oldest / the
// newest), also while a display tab is active; Ctrl+B toggles the sidebar. Sidebar: Up / Down
// move the selection (from none: the last / the first row), Ctrl+B toggles the sidebar, Enter
// opens the selected row as a click does. Backspace and Delete on the selected row and Ctrl+C
// never reach a pane: the key routing (key_routing.h) decides them for every focus.

#include <optional>

#include "tui/app/app_event.h"
#include "tui/app/state/lists/sidebar.h"
#include "tui/app/state/screen/command_record.h"
#include "tui/term/event.h"

namespace kov::tui {

struct App;

std::optional<AppEvent> main_view_handle_key(MainView& view, const term::KeyEvent& key);
std::optional<AppEvent> sidebar_handle_key(Sidebar& sidebar, const term::KeyEvent& key);

// The key to the pane with the focus (Main or Sidebar); returns its follow-up event.
std::optional<AppEvent> handle_pane_key(App& app, const term::KeyEvent& key);

}  // namespace kov::tui
