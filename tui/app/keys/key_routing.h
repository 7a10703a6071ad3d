#pragma once
// Where every key goes: the attached foreground job, the kill picker, the global chords, the
// Targets dialog, then the pane with the focus. Esc closes the picker or the dialog (the dialog
// gives the focus back to where it was when it opened); with none open it takes the focus from the
// main view or the sidebar back to the prompt. Outside the prompt Backspace and Delete kill or
// remove the sidebar's selected row; Ctrl+C opens the kill picker from every focus.

#include <optional>

#include "tui/app/app_event.h"
#include "tui/term/event.h"

namespace kov::tui {

struct App;

// Returns the follow-up event the key asks for (a chord's toggle, OpenKillPicker, a submitted
// line, ...).
std::optional<AppEvent> route_key(App& app, const term::KeyEvent& key);

}  // namespace kov::tui
