#pragma once
// The input line: the prompt badge (yellow in JOB mode, magenta in CRON mode) before the first
// line, continuation lines indented, and the cursor drawn as a black-on-white cell (the terminal's
// own cursor stays hidden). Drawn as a wrapping paragraph from its first row, or, once the cursor
// is below the area, from the rows that keep the cursor's row in sight (input_scroll).

#include <cstddef>
#include <limits>

#include "tui/app/input_line.h"
#include "tui/app/input_scroll.h"
#include "tui/term/buffer.h"
#include "tui/term/rect.h"
#include "tui/term/text.h"

namespace kov::tui {

// `max_lines` lines of the input as drawn, from the line `from` names.
term::Text input_line_text(const InputLine& line,
                           size_t max_lines = std::numeric_limits<size_t>::max(),
                           const InputScroll& from = {});

void draw_input_line(const InputLine& line, term::Rect area, term::Buffer& buffer);

}  // namespace kov::tui
