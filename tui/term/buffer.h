#pragma once
// The cell buffer: the frame that drawing writes into, that the diff writer sends to the
// terminal and that the debug capture reads. Coordinates are absolute; the buffer covers `area()`
// and anything written outside it is clipped.
//
// Text is written grapheme by grapheme: controls and zero-width graphemes are dropped (never
// stored), a wide grapheme takes two cells, and one that does not fit before the right limit is
// not drawn (writing stops there). Writing over either half of a wide grapheme blanks the other.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tui/term/cell.h"
#include "tui/term/rect.h"
#include "tui/term/style.h"
#include "tui/term/text.h"

namespace kov::tui::term {

class Buffer {
 public:
  Buffer() = default;
  // A buffer of blank cells covering `area`.
  explicit Buffer(Rect area);

  Rect area() const { return area_; }
  // The cell at (x, y), which must lie inside area().
  const Cell& cell(uint16_t x, uint16_t y) const { return cells_[index(x, y)]; }
  Cell& cell(uint16_t x, uint16_t y) { return cells_[index(x, y)]; }
  const std::vector<Cell>& cells() const { return cells_; }

  // Writes `text` from (x, y) in `style` (patched over each cell), using at most `max_width`
  // columns and never past the right edge. Returns the column after the last cell written.
  uint16_t set_string(uint16_t x, uint16_t y, std::string_view text, const Style& style,
                      uint16_t max_width = 0xffff);
  // Writes one grapheme already known to be drawable, of `width` 1 or 2, at (x, y), which must
  // lie inside area() with room for the width, in `style` (patched over the cell); the cells
  // around it are kept consistent as set_string keeps them.
  void set_symbol(uint16_t x, uint16_t y, std::string_view grapheme, unsigned width,
                  const Style& style) {
    put(x, y, grapheme, width, style);
  }
  // Writes the spans of `line` one after another, each patched over the line's style.
  uint16_t set_line(uint16_t x, uint16_t y, const Line& line, uint16_t max_width = 0xffff);
  // Patches `style` over every cell of `area` (clipped).
  void set_style(Rect area, const Style& style);

  // Every cell of `area` (clipped) blank in the default style; a wide grapheme cut by the left
  // edge is blanked too.
  void clear(Rect area);
  // Every cell blank again.
  void reset();
  // Covers `area` with blank cells.
  void resize(Rect area);

 private:
  size_t index(uint16_t x, uint16_t y) const {
    return size_t(y - area_.y) * area_.width + (x - area_.x);
  }
  // Stores one drawable grapheme at (x, y), which lies inside the area with room for `width`.
  uint16_t write(uint16_t x, uint16_t y, std::string_view text, const Style& style, uint16_t limit,
                 bool* stopped);
  void put(uint16_t x, uint16_t y, std::string_view g, unsigned width, const Style& style);

  Rect area_;
  std::vector<Cell> cells_;
};

}  // namespace kov::tui::term
