#pragma once
// The full-screen view of an attached foreground job: the job's terminal in a cyan block, and a
// footer row with the role and the keys.

#include "tui/term/buffer.h"

namespace kov::tui {

struct App;

void draw_foreground_view(const App& app, term::Buffer& buffer);

}  // namespace kov::tui
