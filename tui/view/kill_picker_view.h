#pragma once
// The kill (JOB mode) or remove (CRON mode) picker: a cyan popup of 70 by 60 percent of the frame,
// centred, listing the running jobs or the crons; the selected entry black on white. The list is
// drawn from its first entry without scrolling.

#include "tui/term/buffer.h"

namespace kov::tui {

struct App;

// Draws the popup when the picker is open.
void draw_kill_picker(const App& app, term::Buffer& buffer);

}  // namespace kov::tui
