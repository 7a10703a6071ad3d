#pragma once
// Which rows of the input line the input area shows, computed by drawing and by clicks alike.
//
// The input is drawn as a wrapping paragraph, one line per "\n"-separated line of its text: the
// prompt before the first line, the continuation indent before the others, the cursor as a
// black-on-white cell (a space at the end of its line). The area shows the input's first rows
// while the cursor's row is among them; once the cursor's row is further down, the rows that end
// with the cursor's row, so what is being edited is always in sight.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tui/app/input_line.h"
#include "tui/term/text.h"

namespace kov::tui {

struct InputScroll {
  size_t line = 0;          // index of the first line shown (0: the prompt's line)
  size_t start = 0;         // its byte offset in the text
  size_t skipped_rows = 0;  // its wrapped rows above the area
  bool operator==(const InputScroll&) const = default;
};

// The line of the input that starts at byte `start`, as drawn (`first`: the prompt's line). When
// the cursor is on it, `cursor_span` is set to the index of the span drawn as the cursor.
term::Line drawn_input_line(const InputLine& line, size_t start, bool first,
                            std::optional<size_t>* cursor_span = nullptr);

// What an input area `width` columns wide and `height` rows high shows. Costs the lines from the
// first shown one to the cursor's, never the whole text.
InputScroll input_scroll(const InputLine& line, std::uint16_t width, std::uint16_t height);

}  // namespace kov::tui
