#pragma once
// The jobs (or crons) list on the left of the main area: one row per job or cron with its status
// icon, id and label; the selected row black on white. The rows shown start where the list rule
// puts them from the sidebar's offset and selection; the App keeps that offset (it moves it by the
// same rule after each event), so clicks map rows as drawn.

#include "tui/app/state/lists/sidebar.h"
#include "tui/term/buffer.h"
#include "tui/term/rect.h"

namespace kov::tui {

void draw_sidebar(const Sidebar& sidebar, term::Rect area, term::Buffer& buffer);

}  // namespace kov::tui
