#pragma once
// Scrolling the active display tab, in rows of its body as drawn: PageUp and PageDown by the
// body's height, Home and End to the start and the end, the wheel by three rows. Scrolling never
// goes past the end (the last row stays at the body's bottom). A followed tab scrolled up stops
// following: it keeps showing the rows the user reads while output arrives, until End or a scroll
// back down to its end makes it follow again.

#include "tui/term/event.h"

namespace kov::tui {

struct App;

// Moves the active tab by `rows` (up when negative). Nothing without an active tab.
void scroll_active_tab(App& app, long rows);
void scroll_active_tab_to_start(App& app);
void scroll_active_tab_to_end(App& app);

// PageUp, PageDown, Home and End pressed while the main view has the focus scroll the active tab;
// true when the key did (there is an active tab and the key is one of those).
bool scroll_tab_by_key(App& app, const term::KeyEvent& key);

}  // namespace kov::tui
