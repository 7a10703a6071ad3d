#pragma once
// Which pane has the keys: moving the focus keeps the sidebar's focused mark in step with it.

#include "tui/app/app_state.h"

namespace kov::tui {

// App::focus becomes `focus`; the sidebar is marked focused exactly when it is the Sidebar.
void focus_on(App& app, Focus focus);

}  // namespace kov::tui
