#pragma once
// The status row: mode, bound session, job and cron counts, daemon link, mouse mode and the
// clock on the left, white on dark gray; the buttons on the right.

#include <cstdint>

#include "tui/app/state/screen/status_bar.h"
#include "tui/term/buffer.h"
#include "tui/term/rect.h"

namespace kov::tui {

// `unix_seconds` is the wall-clock time shown as "HH:MM" in UTC (00:00 before 1970).
void draw_status_bar(const StatusBar& bar, std::int64_t unix_seconds, term::Rect row,
                     term::Buffer& buffer);

}  // namespace kov::tui
