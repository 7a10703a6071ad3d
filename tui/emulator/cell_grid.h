#pragma once
// One screen of a foreground job's terminal (the main or the alternate one): its rows of cells,
// each row with its line attributes and whether it wraps into the next row. The emulator's
// parser and terminal state write here through their callbacks; every reading of the screen
// reads here.
//
// Rows are kept as a ring: a scroll of the whole screen turns the ring and clears the rows that
// come in, and a scroll inside margins moves only the rows (or, between left and right margins,
// the cells) inside them. A row remembers how far it was written: the cells after that are
// blank in the default colours, and clearing a row costs only its written cells. Positions are
// checked: a cell, rectangle or row off the screen is cut to the screen or left out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tui/term/color.h"
#include "tui/term/modifier.h"

namespace kov::tui {

struct GridCell {
  // A character and at most five combining marks.
  static constexpr std::size_t kMaxChars = 6;
  // In chars[0]: the column that the wide character before it covers.
  static constexpr char32_t kCovered = 0xffffffff;

  std::array<char32_t, kMaxChars> chars{};  // 0 after the last one; chars[0] 0: a blank cell
  term::Color fg = term::Color::Reset;      // Reset: the terminal's default colour
  term::Color bg = term::Color::Reset;
  term::Modifier modifiers;     // Bold, Dim, Italic, Underlined, SlowBlink, Reversed, CrossedOut
  std::uint8_t width = 1;       // 2 for a wide character, 0 for the column it covers
  bool protected_cell = false;  // kept by a selective erase

  bool blank() const { return chars[0] == 0; }
  bool covered() const { return chars[0] == kCovered; }
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

// A blank cell in the colours of `cell`: what an erase in those colours leaves.
GridCell blank_like(const GridCell& cell);

// Double width and height of a row, as the terminal state sets them.
struct LineAttributes {
  bool double_width = false;
  std::uint8_t double_height = 0;  // 0 none, 1 the top half, 2 the bottom half
  friend bool operator==(const LineAttributes&, const LineAttributes&) = default;
};

// Rows [top, bottom) by columns [left, right).
struct GridRect {
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
};

class CellGrid {
 public:
  CellGrid(std::uint16_t rows, std::uint16_t columns);

  std::uint16_t rows() const { return static_cast<std::uint16_t>(rows_.size()); }
  std::uint16_t columns() const { return columns_; }

  // The cell at (row, column), which must lie on the screen.
  const GridCell& cell(int row, int column) const { return line(row).cells[column]; }
  // Whether the text of `row` goes on in the next row (it was ended by a wrap, not a line feed).
  bool wraps(int row) const { return line(row).wraps; }
  LineAttributes attributes(int row) const { return line(row).attributes; }
  // Whether no cell of `row` holds a character (colours aside).
  bool text_blank(int row) const;

  // Writes `glyph` at (row, column) and, for a wide one, marks the next column covered (in the
  // same colours, attributes and protection). A wide character cut in half by the write is
  // blanked.
  void put(int row, int column, const GridCell& glyph);
  // Makes every cell of `rect` `blank`; a selective erase keeps protected cells. A row erased to
  // its end no longer wraps.
  void erase(GridRect rect, const GridCell& blank, bool selective);
  // Moves the contents of `rect` up by `downward` rows (down when negative) and left by
  // `rightward` columns (right when negative); what comes in is `blank`. Whole rows (the full
  // width, no sideways move) move with their attributes and wrap flags. A row no longer wraps
  // once the text that went on in the row below it is moved away, or the row below is new or
  // moved there: the row above moved rows, the last row moved, and with a partial width the rows
  // whose last column or whose next row's first column lies in `rect`.
  void scroll(GridRect rect, int downward, int rightward, const GridCell& blank);
  void set_wraps(int row, bool wraps);
  // A row made double width loses its right half, as the state no longer reaches it.
  void set_attributes(int row, LineAttributes attributes, const GridCell& blank);
  // The top-left part of the screen stays; new cells are blank. A wide character whose covered
  // column is cut off is blanked.
  void resize(std::uint16_t rows, std::uint16_t columns);

 private:
  struct Row {
    std::vector<GridCell> cells;  // one per column
    std::uint16_t written = 0;    // the cells from here on are GridCell{}
    LineAttributes attributes;
    bool wraps = false;
  };

  const Row& line(int row) const { return rows_[index(row)]; }
  Row& line(int row) { return rows_[index(row)]; }
  std::size_t index(int row) const {
    const std::size_t at = top_ + static_cast<std::size_t>(row);
    return at < rows_.size() ? at : at - rows_.size();
  }
  // The columns a row's text takes: half the screen on a line of double width.
  int width_of(const Row& row) const {
    return row.attributes.double_width ? columns_ / 2 : columns_;
  }
  void clear_row(Row& row, const GridCell& blank);
  void fill(Row& row, int left, int right, const GridCell& blank, bool selective);
  void mend_wide_pair(Row& row, int column);
  void move_rows(GridRect rect, int downward, const GridCell& blank);
  void move_cells(GridRect rect, int downward, int rightward, const GridCell& blank);

  std::vector<Row> rows_;
  std::size_t top_ = 0;  // the ring's index of the screen's first row
  std::uint16_t columns_;
};

}  // namespace kov::tui
