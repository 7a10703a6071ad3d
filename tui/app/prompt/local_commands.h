#pragma once
// A submitted line: ":quit", ":exit", ":restart" and ":clear" are handled here; every other line
// (other ":" commands included) goes to the daemon as one Eval in the prompt's mode and is
// tracked until its reply.
//
// The typed input is not touched here: the prompt takes its text out when it submits, and the kill
// picker and the sidebar's kill clear it when they submit; a submit from a click on a card or a
// sidebar row leaves whatever is being typed alone.

#include <optional>
#include <string>

#include "tui/app/app_event.h"
#include "tui/app/app_state.h"

namespace kov::tui {

// Returns the follow-up of ":quit" and ":exit" (Quit) or ":clear" (Clear).
std::optional<AppEvent> handle_submit(App& app, std::string text);

// ":restart": a Pending record, then the restart hook; no request is sent and nothing tracks
// the record.
void restart_daemon(App& app);

// Clear (":clear", the [clear] button), only while no request waits: the Command Log, the
// display tabs, the record links, the cron-trigger cards and the early script finishes are
// emptied.
void clear_command_log(App& app);

}  // namespace kov::tui
