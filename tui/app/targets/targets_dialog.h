#pragma once
// The Targets dialog: the transport profiles to choose from, which one the next launch uses
// (saved into client.toml with Enter), and switching the running program to another one (R).
//
// Loading, saving and reconnecting read client.toml and the ssh host sources synchronously on
// the run loop; the only hand-over is the connector offered to the reconnect task.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/config/profile_entries.h"
#include "tui/app/state/targets_dialog_state.h"
#include "tui/app/targets/target_settings.h"

namespace kov::tui {

struct App;

// Whether Enter would save: a dialog is open and its selected row is a unix or ssh profile.
bool targets_dialog_offers_save(const App& app);
// Whether R would reconnect: a dialog is open and a save offered a profile to switch to.
bool targets_dialog_offers_reconnect(const App& app);

// (Re)builds the dialog from the configuration file, keeping the selected profile when it is
// still listed, or sets App::targets.error ("failed to load target settings: {}").
void load_targets_dialog(App& app, std::optional<std::string> note);

// Ctrl+R: load_targets_dialog with "reloaded target profiles from disk", focus to the main view.
void reload_targets_dialog(App& app);

// Closes the dialog and its load error; a requested reconnect goes on.
void close_targets_dialog(App& app);
// Esc, Ctrl+T: close_targets_dialog, and the focus goes back where it was when the dialog opened
// (App::targets.focus_before).
void leave_targets_dialog(App& app);
// ToggleTargets (Ctrl+T, the "[targets ^T]" button): leave_targets_dialog when the dialog or its
// load error is shown; otherwise the kill picker closes and the dialog opens (load_targets_dialog)
// with the focus on the main view, remembering where the focus was.
void toggle_targets_dialog(App& app);

// Up, Down, Home, End: the selection moved by `step` rows, or to the first or last row;
// clamped to the rows (0 with none). Nothing without a dialog.
void move_targets_selection(App& app, long step);
void select_first_target(App& app);
void select_last_target(App& app);

// Enter: the selected profile saved as `default_profile` in client.toml.
void save_default_target(App& app);

// R: the running connection switched to the profile the last save offered, through the
// reconnect task; bound to the named session when the program has one. Once the task has the
// connector, that profile is the current session target (the task connects to nothing else).
void reconnect_to_target(App& app);

}  // namespace kov::tui
