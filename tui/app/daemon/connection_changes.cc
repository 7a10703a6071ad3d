/*
 * Applies connects, losses and reconnect attempts to the App. refresh_connection serves both ways
 * of coming up and go_offline both ways of being down. The handle has to be in app.link.connection
 * before refresh_connection runs, since send_tracked_request drops requests without one.
 */
#include "tui/app/daemon/connection_changes.h"

#include "tui/app/cards/tracked_request.h"
#include "tui/app/mode.h"
#include "tui/app/tabs/display_tabs.h"

namespace kov::tui {

namespace {

void set_connected(App& app, bool connected) {
  app.link.connected = connected;
  apply_status_bar_update(app.status_bar, status_bar_update::SetConnected{connected});
}

// Connected and Reconnected: the new connection learns what the screen needs.
void refresh_connection(App& app) {
  set_connected(app, true);
  push_mode(app);
  subscribe_core_channels(app);
  refresh_job_and_cron_lists(app);
  sync_output_subscriptions(app);
  // Queuing a request leaves the idle flag alone, so the flag is worked out once the steps above
  // are through.
  update_idle(app);
}

void go_offline(App& app) {
  set_connected(app, false);
  app.link.connection.reset();
  app.link.subscribed_outputs.clear();
  app.cards.early_script_finishes.clear();
}

}  // namespace

void handle_connected(App& app) {
  refresh_connection(app);
}

void handle_disconnected(App& app) {
  // A moved-from map has an unspecified content; clear() makes it empty before update_idle looks
  // at it.
  auto pending = std::move(app.link.pending_requests);
  app.link.pending_requests.clear();
  for (auto& [id, request] : pending) {
    if (is_command(request)) {
      complete_command_record(app, request, "Error [transport]: kovd disconnected",
                              RecordStatus::Error, std::nullopt);
    }
  }
  update_idle(app);
  app.foreground.reset();
  app.link.pending_role_requests.clear();
  go_offline(app);
  app.kill_picker = KillPicker{};
}

void handle_reconnect_failed(App& app, const std::string& error) {
  go_offline(app);
  if (!app.targets.dialog) return;
  if (app.targets.pending) {
    app.targets.dialog->note =
        "reconnect to `" + *app.targets.pending + "` failed: " + error + "; retrying";
  } else {
    app.targets.dialog->note = "reconnect failed: " + error + "; retrying";
  }
}

void handle_reconnected(App& app, client::ConnectionHandle connection) {
  app.link.connection = std::move(connection);
  refresh_connection(app);
  std::optional<std::string> target = std::move(app.targets.pending);
  // Moving out of an optional leaves it engaged, so without reset() the old target would still
  // count as pending.
  app.targets.pending.reset();
  if (!target) return;
  app.link.current_target = *target;
  if (app.targets.dialog) app.targets.dialog->note = "connected to `" + *target + "`";
}

}  // namespace kov::tui
