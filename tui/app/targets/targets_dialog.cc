/*
 * Keeps the state of the targets dialog: opening, reloading, selecting, closing and reconnecting.
 * Loading reads the configuration afresh and leaves either a dialog or an error, and both count as
 * open when toggling. Opening saves the focus that leaving restores. Reconnecting resolves the
 * offered profile from the current configuration, hands a connector to the reconnect task and then
 * records the new target; each outcome it reports is written to the dialog's note.
 */
#include "tui/app/targets/targets_dialog.h"

#include <algorithm>

#include "client/config/client_config.h"
#include "client/config/transport_resolution.h"
#include "client/config/transport_settings.h"
#include "client/live/session_binding.h"
#include "common/error.h"
#include "tui/app/app_state.h"
#include "tui/app/focus.h"

namespace kov::tui {
namespace {

// The first row named `name`.
std::optional<size_t> row_named(const std::vector<client::ProfileEntry>& rows,
                                std::string_view name) {
  auto it = std::find_if(rows.begin(), rows.end(),
                         [&](const client::ProfileEntry& row) { return row.name == name; });
  if (it == rows.end()) return std::nullopt;
  return static_cast<size_t>(it - rows.begin());
}

// The outermost message of any failure: the dialog shows no chain of causes.
std::string outermost(const std::exception& e) {
  return common::error_from_exception(e).message();
}

void set_selection(App& app, size_t index) {
  if (app.targets.dialog) app.targets.dialog->selected = index;
}

size_t last_row(const TargetsDialog& dialog) {
  // Zero also for an empty list, where size() - 1 would wrap around to a huge index.
  return dialog.rows.empty() ? 0 : dialog.rows.size() - 1;
}

}  // namespace

bool targets_dialog_offers_save(const App& app) {
  if (!app.targets.dialog) return false;
  // The row pointer may be null, so it is tested before usable() is asked.
  const client::ProfileEntry* row = selected_target_row(*app.targets.dialog);
  return row && row->usable();
}

bool targets_dialog_offers_reconnect(const App& app) {
  return app.targets.dialog && app.targets.dialog->reconnect_offer;
}

void load_targets_dialog(App& app, std::optional<std::string> note) {
  // The name is kept rather than the index, because rows can appear, vanish or move between two
  // loads.
  std::optional<std::string> kept;
  if (app.targets.dialog) {
    if (const client::ProfileEntry* row = selected_target_row(*app.targets.dialog)) {
      kept = row->name;
    }
  }
  TargetSettings settings;
  try {
    const client::Environment env = client::process_environment();
    const std::filesystem::path path = client::client_config_path(env);
    const std::optional<std::string> text = client::read_optional_config(path);
    // A missing file is not an error: it gives the default settings. A file that cannot be read or
    // parsed ends in the handler below.
    settings = text ? load_target_settings(path, *text, env) : default_target_settings(path, env);
  } catch (const std::exception& e) {
    // The old dialog goes too, so stale rows are not shown beside the error, and the selection is
    // lost with it.
    app.targets.dialog.reset();
    app.targets.error = "failed to load target settings: " + outermost(e);
    return;
  }
  std::optional<size_t> selected;
  if (kept) selected = row_named(settings.rows, *kept);
  // Falls back from the kept row to the default profile, then to row 0. This must happen before
  // the settings are moved into the dialog.
  if (!selected) selected = row_named(settings.rows, settings.default_profile);
  // The whole dialog is replaced, so an earlier note and any reconnect offer disappear on reload.
  app.targets.dialog = TargetsDialog{std::move(settings.source_path),
                                     std::move(settings.default_profile),
                                     std::move(settings.rows),
                                     settings.auto_detect_ssh,
                                     std::move(note),
                                     std::nullopt,
                                     selected.value_or(0)};
  app.targets.error.reset();
}

void reload_targets_dialog(App& app) {
  load_targets_dialog(app, "reloaded target profiles from disk");
  // The focus moves even when loading failed, since the error is shown in place of the dialog.
  focus_on(app, Focus::Main);
}

void close_targets_dialog(App& app) {
  app.targets.dialog.reset();
  app.targets.error.reset();
}

void leave_targets_dialog(App& app) {
  close_targets_dialog(app);
  // focus_before is not part of the dialog, so it survives the close above.
  focus_on(app, app.targets.focus_before);
}

void toggle_targets_dialog(App& app) {
  // An error left by a failed load counts as open, so the same toggle dismisses it.
  if (app.targets.dialog || app.targets.error) {
    leave_targets_dialog(app);
    return;
  }
  app.kill_picker = KillPicker{};
  // Saved before the focus changes below; afterwards it would always be Main, and leaving could
  // not restore the earlier one.
  app.targets.focus_before = app.focus;
  load_targets_dialog(app, std::nullopt);
  app.focus = Focus::Main;
  apply_sidebar_update(app.sidebar, sidebar_update::SetFocused{false});
}

void move_targets_selection(App& app, long step) {
  if (!app.targets.dialog) return;
  const long last = static_cast<long>(last_row(*app.targets.dialog));
  // Signed arithmetic lets the sum drop below zero before clamping: row 2 moved by -5 gives -3,
  // then 0. With no rows both bounds are 0.
  const long moved = static_cast<long>(app.targets.dialog->selected) + step;
  set_selection(app, static_cast<size_t>(std::clamp(moved, 0L, last)));
}

void select_first_target(App& app) {
  set_selection(app, 0);
}

void select_last_target(App& app) {
  if (app.targets.dialog) set_selection(app, last_row(*app.targets.dialog));
}

void reconnect_to_target(App& app) {
  if (!app.targets.dialog || !app.targets.dialog->reconnect_offer) return;
  const std::string name = *app.targets.dialog->reconnect_offer;
  std::optional<client::Connector> connector;
  try {
    const client::Environment env = client::process_environment();
    // Loaded again at this point, so the profile is resolved as configured now, which may differ
    // from the rows on display.
    const client::TransportConfig settings = client::load_transport_settings(env);
    // Validation, the configured profiles and `local`, then discovered hosts when allowed.
    connector = client::connector_for_profile(client::resolve_named_transport(settings, name, env));
  } catch (const std::exception& e) {
    app.targets.dialog->note = "reconnect failed: " + outermost(e);
    // Withdrawing the offer makes a further call do nothing until a new one is made.
    app.targets.dialog->reconnect_offer.reset();
    return;
  }
  if (app.link.session_name) {
    // The chosen connector is wrapped with the session name before it is sent, so the session
    // binding applies to the new target as well.
    connector = client::session_binding_connector(std::move(*connector), *app.link.session_name,
                                                  app.link.session_refresh);
  }
  if (!app.link.reconnect_sender) return;
  if (app.link.reconnect_sender->try_send(std::move(*connector))) {
    app.targets.dialog->note = "reconnect command could not be sent; try again";
    app.targets.dialog->reconnect_offer.reset();
    return;
  }
  // The reconnect task has dropped the link it served: from now on it connects to this profile
  // alone, retrying until it succeeds, so this is the session's target. A later save compares
  // with it, and offers R back to the profile that was left.
  app.targets.pending = name;
  app.link.current_target = name;
  app.targets.dialog->note = "reconnecting to `" + name + "`\u2026";
  app.targets.dialog->reconnect_offer.reset();
}

}  // namespace kov::tui
