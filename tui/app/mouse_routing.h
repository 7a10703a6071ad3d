#pragma once
// Clicks, drags and the wheel on the normal screen: buttons, tabs, cards, rows, the input line.
// Follow-up events are handled at once.

#include "tui/term/event.h"

namespace kov::tui {

struct App;

void route_mouse(App& app, const term::MouseEvent& mouse);

}  // namespace kov::tui
