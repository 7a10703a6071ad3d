#pragma once
// The Targets popup over the normal screen (82 by 78 percent of the frame, centred): the dialog's
// text, or the error of a failed load, white in a cyan block.

#include "tui/term/buffer.h"

namespace kov::tui {

struct App;

// Whether Enter would save: a dialog is open and its selected row is a usable (unix or ssh) target.
bool targets_offers_save(const App& app);
// Whether R would reconnect: a dialog is open and offers a profile to switch to.
bool targets_offers_reconnect(const App& app);

// Draws the popup when the dialog is open or its load error is set.
void draw_targets_popup(const App& app, term::Buffer& buffer);

}  // namespace kov::tui
