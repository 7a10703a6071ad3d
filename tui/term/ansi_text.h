#pragma once
// Job output and card bodies as styled lines. SGR sequences ("CSI ... m": bold, dim, italic,
// underline, blink, reverse, hidden, crossed out and their resets, the 8 + 8 named colours,
// 256-colour and RGB colours, default colours, full reset) become span styles; a colour reset
// leaves the colour to the widget's base style. Every other escape sequence (CSI, OSC, DCS, SOS,
// PM, APC, two-byte and character-set escapes, also unterminated ones) and every other control
// byte or C1 character is swallowed, so none reaches a cell. "\n" ends a line (a final one adds
// no empty line), "\r" is dropped, a tab becomes spaces up to the next multiple of 8 columns, and
// bytes that are not valid UTF-8 become U+FFFD.

#include <cstddef>
#include <limits>
#include <string_view>

#include "tui/term/text.h"

namespace kov::tui::term {

// Converts `bytes`, stopping after `max_lines` lines (drawing that shows only the first rows
// need not convert the rest).
Text ansi_to_text(std::string_view bytes, size_t max_lines = std::numeric_limits<size_t>::max());

}  // namespace kov::tui::term
