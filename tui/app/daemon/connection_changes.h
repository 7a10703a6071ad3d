#pragma once
// What the link's changes do to the App. A new connection (the first, or one the reconnect task
// made) learns what the screen needs: the mode, the core subscriptions, the job and cron lists and
// the output the tabs follow. A lost one fails every command still waiting on it and takes the
// attached job, the role requests, the kill picker and the subscriptions with it; the Targets
// dialog, when open, tells how a reconnect went.

#include <string>

#include "client/live/connection_handle.h"
#include "tui/app/app_state.h"

namespace kov::tui {

// The connection made at start-up is up.
void handle_connected(App& app);

// Every pending command's card ends "Error [transport]: kovd disconnected".
void handle_disconnected(App& app);

// The dialog's note: "reconnect to `{target}` failed: {error}; retrying", without the target
// when none was asked for.
void handle_reconnect_failed(App& app, const std::string& error);

// The target a reconnect was asked for becomes the current one; the dialog's note:
// "connected to `{target}`".
void handle_reconnected(App& app, client::ConnectionHandle connection);

}  // namespace kov::tui
