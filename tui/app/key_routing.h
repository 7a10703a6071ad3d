#pragma once
// Where every key goes: the attached foreground job, the kill picker, the global chords, the
// Targets dialog, then the pane with the focus. Follow-up events are handled at once.

#include "tui/term/event.h"

namespace kov::tui {

struct App;

void route_key(App& app, const term::KeyEvent& key);

}  // namespace kov::tui
