#pragma once
// The keys of the prompt: what each key press does to the input line, and the event it asks the
// application to handle next (a submitted text, a toggle of the sidebar or of the mode).

#include <optional>

#include "tui/app/app_event.h"
#include "tui/app/state/screen/input_line.h"
#include "tui/term/event.h"

namespace kov::tui {

// Only presses act; repeats and releases change nothing and return nothing.
std::optional<AppEvent> input_line_handle_key(InputLine& line, const term::KeyEvent& key);

}  // namespace kov::tui
