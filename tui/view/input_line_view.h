#pragma once
// The input line: the prompt badge (yellow in JOB mode, magenta in CRON mode) before the first
// line, continuation lines indented, and the cursor drawn as a black-on-white cell (the terminal's
// own cursor stays hidden): the one character at the cursor, or a space at the end of its line
// when the cursor is on a line feed, at the end of the text or not at a character start. Drawn as
// a wrapping paragraph from its first row; the area does not scroll, so rows below it are not
// seen, wherever the cursor is.

#include "tui/app/state/screen/input_line.h"
#include "tui/term/buffer.h"
#include "tui/term/rect.h"
#include "tui/term/text.h"

namespace kov::tui {

// The lines of the input as drawn in `area`: the first as many as it has rows (every line takes
// one at least), each as far as it can show there (shown_bytes.h).
term::Text input_line_text(const InputLine& line, term::Rect area);

void draw_input_line(const InputLine& line, term::Rect area, term::Buffer& buffer);

}  // namespace kov::tui
