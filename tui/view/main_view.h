#pragma once
// The main view: the Display block (tab bar and the active tab's output) over the Command Log
// block (record cards stacked from the bottom, newest at the bottom).

#include "tui/term/buffer.h"
#include "tui/term/color.h"
#include "tui/term/rect.h"

namespace kov::tui {

struct App;

// Both blocks take `focused` as their border colour while the main view has the focus, else
// `unfocused`. Only the rows of the active tab that show are wrapped (the wraps are kept in the
// tab's cache).
void draw_main_view(const App& app, term::Rect display, term::Rect command_log, term::Color focused,
                    term::Color unfocused, term::Buffer& buffer);

}  // namespace kov::tui
