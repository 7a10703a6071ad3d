#pragma once
// The jobs (or crons) list on the left of the main area: one row per job or cron with its status
// icon, id and label; the selected row black on white. The list's scroll offset is written back
// into the sidebar so that it persists from frame to frame and clicks map rows as drawn.

#include "tui/app/sidebar.h"
#include "tui/term/buffer.h"
#include "tui/term/rect.h"

namespace kov::tui {

void draw_sidebar(Sidebar& sidebar, term::Rect area, term::Buffer& buffer);

}  // namespace kov::tui
