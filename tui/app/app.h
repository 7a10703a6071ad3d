#pragma once
// The one handler every event passes through.
//
// The run loop owns the one App, creates it with make_app, installs what only it knows (terminal
// size, the first connection, restart hook, reconnect sender, target, session), then calls
// handle_app_event once per event and draws a frame from the App after each. Nothing else
// touches it; other threads and tasks reach it only through AppEvents. The handlers in this
// folder never include this header: a handler with a follow-up event returns it, and only the
// dispatcher in app.cc handles it (the build checks that no other file here includes app.h).

#include "tui/app/app_event.h"
#include "tui/app/app_state.h"

namespace kov::tui {

// An App with its creation values, the mode already pushed to its copies and the sidebar built.
App make_app();

// Handles one event completely: each follow-up event a handler returns is handled at once, before
// the one that led to it is done. Never fails: problems become records, notes, status texts or
// log events.
void handle_app_event(App& app, AppEvent event);

}  // namespace kov::tui
