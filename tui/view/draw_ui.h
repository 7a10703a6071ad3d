#pragma once
// Drawing the whole kov-tui screen from the App into one frame: data in, cells out. The App is
// only read (a display tab's wrapped rows are a cache of the tab's own).
//
// Normal view, in this order (later drawing covers earlier): the sidebar and the main view, the
// input line, the status row, the key hint, then the kill picker or the Targets dialog when open.
// With a foreground job attached only the foreground view is drawn. The terminal's cursor stays
// hidden: the input line draws its own.

#include "tui/app/app_state.h"
#include "tui/term/frame.h"

namespace kov::tui {

void draw_ui(term::Frame& frame, const App& app);

}  // namespace kov::tui
