#pragma once
// The debug capture of a drawn frame: every cell's symbol as plain text, and the same with each
// styled cell wrapped in its own SGR sequence (the capture table of capture_sgr.h). Rows
// lose their trailing plain spaces and are joined by "\n".

#include <string>
#include <string_view>

#include "tui/debug/debug_snapshot.h"
#include "tui/term/buffer.h"

namespace kov::tui::debug {

// `row` without its trailing U+0020 spaces (other white space stays).
std::string trim_row_end(std::string_view row);

// The buffer as text, plain and styled, with its size.
CapturedFrame capture_buffer(const term::Buffer& buffer);

// Captures the frame just drawn into `snapshot`, replacing the previous one. Called by the run
// loop after drawing and before the frame is written to the terminal.
void capture_frame(const term::Buffer& buffer, TuiDebugSnapshot& snapshot);

}  // namespace kov::tui::debug
