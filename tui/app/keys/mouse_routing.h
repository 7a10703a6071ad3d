#pragma once
// Clicks, drags and the wheel on the normal screen: buttons, tabs, cards, rows, the input line.

#include <optional>

#include "tui/app/app_event.h"
#include "tui/term/event.h"

namespace kov::tui {

struct App;

// Returns the follow-up event of the click (a status-bar button, an opened job), if any.
std::optional<AppEvent> route_mouse(App& app, const term::MouseEvent& mouse);

}  // namespace kov::tui
