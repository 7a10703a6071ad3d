#pragma once
// The SGR table of the debug capture, which differs from what the terminal is sent: only bold
// "1", dim "2", italic "3" and underlined "4" count among the modifiers; named colours map as
// below (gray and dark gray both to bright black, white to normal white); Reset, indexed and RGB
// colours give no code at all.
//
//   colour   black red green yellow blue magenta cyan gray dark-gray light-red ... light-cyan white
//   fg       30    31  32    33     34   35      36   90   90        91        ... 96         37
//   bg       40    41  42    43     44   45      46   100  100       101       ... 106        47

#include <string>

#include "tui/term/cell.h"

namespace kov::tui::debug {

// The capture SGR parameters of `cell` joined with ";" ("" when it has none): the modifiers in
// the order bold, dim, italic, underlined, then the foreground code, then the background code.
std::string capture_sgr_params(const term::Cell& cell);

// Appends the cell's symbol to `styled`, wrapped as ESC "[" params "m" symbol ESC "[0m" when the
// cell has capture parameters, alone otherwise.
void append_captured_cell(std::string& styled, const term::Cell& cell);

}  // namespace kov::tui::debug
