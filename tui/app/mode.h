#pragma once
// The prompt's mode, job or cron: App::mode and the copies the input line, the Command Log, the
// sidebar and the status bar keep of it.

#include "tui/app/app_state.h"

namespace kov::tui {

// Gives App::mode to every copy and rebuilds the sidebar's rows for the list of that mode.
void push_mode(App& app);

// The other mode, pushed to every copy.
void toggle_mode(App& app);

}  // namespace kov::tui
