#pragma once
// The Targets dialog over the normal screen (82 by 78 percent of the frame, centred): the dialog's
// text, or the error of a failed load, white in a cyan block.

#include "tui/term/buffer.h"

namespace kov::tui {

struct App;

// Draws the dialog when it is open, or its load error when that is set.
void draw_targets_dialog(const App& app, term::Buffer& buffer);

}  // namespace kov::tui
