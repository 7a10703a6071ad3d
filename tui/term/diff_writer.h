#pragma once
// The diff writer: the only code that turns cells into terminal bytes. It appends to `out` what
// turns a screen showing `previous` into one showing `next` (both of the same area): for each
// cell that differs, a cursor move when the cursor is not already there, the SGR changes from the
// current attributes, and the symbol. A wide symbol is written once; the cell it covers is never
// written, and when a wide symbol of `previous` is replaced, the cell it covered is written again.
// The attributes are taken as reset at the start and reset again (ESC "[0m") at the end when they
// were changed. Named colours use the terminal's own codes (gray 37, dark gray 90, white 97),
// indexed colours "38;5;n" and RGB "38;2;r;g;b" (48 for backgrounds).

#include <string>

#include "tui/term/buffer.h"

namespace kov::tui::term {

void write_diff(const Buffer& previous, const Buffer& next, std::string& out);

}  // namespace kov::tui::term
