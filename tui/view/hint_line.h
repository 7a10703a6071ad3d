#pragma once
// The one-line key hint at the bottom of the normal screen, for whatever has the keyboard.

#include <string>

#include "tui/term/buffer.h"
#include "tui/term/rect.h"

namespace kov::tui {

struct App;

std::string hint_text(const App& app);

// Dark gray on black, cut at the right edge.
void draw_hint_line(const App& app, term::Rect row, term::Buffer& buffer);

}  // namespace kov::tui
