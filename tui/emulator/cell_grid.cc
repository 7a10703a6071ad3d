/*
 * Holds a terminal screen as a ring of rows, where `top_` marks the row shown first and line()
 * maps screen rows to it. Writing, erasing and scrolling keep two rules. From a row's `written`
 * column on, its cells are default blanks, so scans and fills can stop there; `written` may be too
 * high but not too low. A wide character is a cell of width 2 followed by a covered cell of width
 * 0, and whatever cuts such a pair calls mend_wide_pair at the cut. Full-width vertical scrolls
 * move rows, other scrolls copy cells.
 */
#include "tui/emulator/cell_grid.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kov::tui {

namespace {

const GridCell kDefaultBlank{};

// `rect` cut to a screen of `rows` x `columns`.
GridRect on_screen(GridRect rect, int rows, int columns) {
  // Each far edge is clamped from its near edge, so the result may be empty but not inverted: top
  // 30, bottom 40 on 24 rows gives 24 and 24.
  rect.top = std::clamp(rect.top, 0, rows);
  rect.bottom = std::clamp(rect.bottom, rect.top, rows);
  rect.left = std::clamp(rect.left, 0, columns);
  rect.right = std::clamp(rect.right, rect.left, columns);
  return rect;
}

}  // namespace

// Keeps the colours alone; modifiers, protection and text return to their defaults.
GridCell blank_like(const GridCell& cell) {
  GridCell blank;
  blank.fg = cell.fg;
  blank.bg = cell.bg;
  return blank;
}

CellGrid::CellGrid(std::uint16_t rows, std::uint16_t columns) : columns_(columns) {
  rows_.resize(rows);
  for (Row& row : rows_) row.cells.resize(columns);
}

bool CellGrid::text_blank(int row) const {
  const Row& r = line(row);
  // Looks no further than `written`, since what follows is blank by rule.
  return std::all_of(r.cells.begin(), r.cells.begin() + r.written,
                     [](const GridCell& cell) { return cell.blank(); });
}

void CellGrid::put(int row, int column, const GridCell& glyph) {
  // Positions off the screen are ignored, so callers need not clip.
  if (row < 0 || row >= rows() || column < 0 || column >= columns_) return;
  Row& r = line(row);
  GridCell& cell = r.cells[column];
  // Only a wide character written or overwritten can leave half of one behind.
  bool mend = cell.width != 1;
  cell = glyph;
  // A wide character without room for its second column, or a mark drawn alone, takes one.
  if (cell.width != 2 || column + 1 >= columns_) cell.width = 1;
  if (cell.width == 2) {
    mend = true;
    GridCell& covered = r.cells[column + 1];
    // The covered half takes the glyph's colours, modifiers and protection, so a selective erase
    // treats both halves alike.
    covered = GridCell{};
    covered.chars[0] = GridCell::kCovered;
    covered.width = 0;
    covered.fg = glyph.fg;
    covered.bg = glyph.bg;
    covered.modifiers = glyph.modifiers;
    covered.protected_cell = glyph.protected_cell;
  }
  const int end = column + cell.width;
  // A wide character at column 4 ends at 6, so `written` becomes at least 6.
  r.written = static_cast<std::uint16_t>(std::max<int>(r.written, end));
  if (mend) {
    // Two cuts are possible: a wide character starting at column - 1 has lost its second half, or
    // a covered cell at `end` has lost its first.
    mend_wide_pair(r, column);
    mend_wide_pair(r, end);
  }
}

void CellGrid::erase(GridRect rect, const GridCell& blank, bool selective) {
  rect = on_screen(rect, rows(), columns_);
  for (int row = rect.top; row < rect.bottom; ++row) {
    Row& r = line(row);
    fill(r, rect.left, rect.right, blank, selective);
    // Erasing up to the row's own width removes the text that ran on into the next row.
    if (rect.right >= width_of(r)) r.wraps = false;
  }
}

// The offsets say where the view goes, so the text goes the opposite way: a positive `downward`
// lifts the text and brings blanks in at the bottom, a positive `rightward` shifts it left and
// brings them in at the right.
void CellGrid::scroll(GridRect rect, int downward, int rightward, const GridCell& blank) {
  rect = on_screen(rect, rows(), columns_);
  if (rect.top == rect.bottom || rect.left == rect.right || (downward == 0 && rightward == 0)) {
    return;
  }
  // Moving whole rows takes their attributes and wrap flags along, which is right only when the
  // rectangle spans the full width.
  if (rightward == 0 && rect.left == 0 && rect.right == columns_) {
    move_rows(rect, downward, blank);
  } else {
    move_cells(rect, downward, rightward, blank);
  }
}

void CellGrid::set_wraps(int row, bool wraps) {
  if (row >= 0 && row < rows()) line(row).wraps = wraps;
}

void CellGrid::set_attributes(int row, LineAttributes attributes, const GridCell& blank) {
  if (row < 0 || row >= rows()) return;
  Row& r = line(row);
  // A double-width row shows half as many columns: with 80, columns 40 to 79 are blanked. Setting
  // it again on such a row erases nothing.
  if (attributes.double_width && !r.attributes.double_width) {
    fill(r, columns_ / 2, columns_, blank, false);
  }
  r.attributes = attributes;
}

void CellGrid::resize(std::uint16_t rows, std::uint16_t columns) {
  std::vector<Row> resized(rows);
  // line() depends on `top_`, so the rows are taken out in screen order before `top_` is reset.
  // When the height shrinks, the bottom rows are dropped.
  for (int row = 0; row < rows && row < this->rows(); ++row) resized[row] = std::move(line(row));
  rows_ = std::move(resized);
  top_ = 0;
  columns_ = columns;
  for (Row& row : rows_) {
    row.cells.resize(columns);
    row.written = std::min(row.written, columns);
    // A narrower screen can cut a wide character at its last column. `columns_` must already be
    // the new width, as the mending checks against it.
    mend_wide_pair(row, columns);
  }
}

void CellGrid::clear_row(Row& row, const GridCell& blank) {
  fill(row, 0, columns_, blank, false);
  row.wraps = false;
  row.attributes = LineAttributes{};
}

// Cells [left, right) of `row` (on the screen) become `blank`.
void CellGrid::fill(Row& row, int left, int right, const GridCell& blank, bool selective) {
  if (left >= right) return;
  const bool default_blank = blank == kDefaultBlank;
  // Past `written` every cell already is the default blank.
  const int end = default_blank ? std::min<int>(right, row.written) : right;
  for (int column = left; column < end; ++column) {
    GridCell& cell = row.cells[column];
    // A selective fill passes over protected cells.
    if (!selective || !cell.protected_cell) cell = blank;
  }
  // A blank with other properties than the default counts as written, or later scans would take it
  // for untouched.
  if (!default_blank) {
    row.written = static_cast<std::uint16_t>(std::max<int>(row.written, right));
  } else if (!selective && right >= row.written) {
    // With `written` at 50, clearing 20 to 80 lowers it to 20, while clearing 20 to 40 leaves it,
    // as text may follow. A selective fill does not lower it because protected cells may remain.
    row.written = static_cast<std::uint16_t>(std::min<int>(row.written, left));
  }
  mend_wide_pair(row, left);
  mend_wide_pair(row, right);
}

// Columns `column` - 1 and `column` of `row`: a wide character without its covered column, or a
// covered column without its wide character, is blanked.
void CellGrid::mend_wide_pair(Row& row, int column) {
  // Column 0 and the column just past the row are valid cuts; there one neighbour is missing and
  // the other is judged alone.
  if (column < 0 || column > columns_) return;
  GridCell* left = column > 0 ? &row.cells[column - 1] : nullptr;
  GridCell* right = column < columns_ ? &row.cells[column] : nullptr;
  const bool left_wide = left && left->width == 2;
  const bool right_covered = right && right->covered();
  if (left_wide && !right_covered) *left = blank_like(*left);
  if (right_covered && !left_wide) *right = blank_like(*right);
}

// Whole rows of `rect` move; those that come in are cleared. The row above `rect` and the last
// row moved no longer wrap: the rows that followed them are gone or elsewhere.
void CellGrid::move_rows(GridRect rect, int downward, const GridCell& blank) {
  const int height = rect.bottom - rect.top;
  const int count = std::abs(downward);
  if (rect.top > 0) line(rect.top - 1).wraps = false;
  // Nothing survives so large a move, and returning here keeps the row arithmetic below within the
  // rectangle.
  if (count >= height) {
    for (int row = rect.top; row < rect.bottom; ++row) clear_row(line(row), blank);
    return;
  }
  // On rows 0 to 23 with `downward` 3, old row 23 lands on 20; with -3, old row 20 lands on 23.
  const int last_moved = downward > 0 ? rect.bottom - count - 1 : rect.bottom - 1;
  if (height == rows()) {
    // The whole screen: the ring turns and the rows that left come back cleared.
    const std::size_t size = rows_.size();
    // With 24 rows, `top_` 22 and count 3, moving down gives 25 % 24 = 1. Moving up adds 21 and
    // gives 19, which avoids an unsigned subtraction below zero.
    top_ = (top_ + (downward > 0 ? count : size - count)) % size;
    const int first = downward > 0 ? height - count : 0;
    for (int row = first; row < first + count; ++row) clear_row(line(row), blank);
  } else if (downward > 0) {
    // Swapping hands the rows that leave to the end where blank ones are needed, so their storage
    // is reused. Going upward in row number reads a source before it is replaced; the opposite
    // direction runs backwards.
    for (int row = rect.top; row + count < rect.bottom; ++row) {
      std::swap(line(row), line(row + count));
    }
    for (int row = rect.bottom - count; row < rect.bottom; ++row) clear_row(line(row), blank);
  } else {
    for (int row = rect.bottom - 1; row - count >= rect.top; --row) {
      std::swap(line(row), line(row - count));
    }
    for (int row = rect.top; row < rect.top + count; ++row) clear_row(line(row), blank);
  }
  line(last_moved).wraps = false;
}

// The cells of `rect` move; rows keep their attributes. A move up or down leaves a row wrapping
// only where neither its last column nor the first column of the row below was in `rect`.
void CellGrid::move_cells(GridRect rect, int downward, int rightward, const GridCell& blank) {
  const int height = rect.bottom - rect.top;
  const int width = rect.right - rect.left;
  if (downward != 0) {
    // Starts one row above the rectangle, since that row may wrap into the first row moved.
    for (int row = std::max(rect.top - 1, 0); row < rect.bottom; ++row) {
      Row& r = line(row);
      const int row_width = width_of(r);
      const bool end_moved = row >= rect.top && rect.left < row_width && rect.right >= row_width;
      const bool next_start_moved = row + 1 >= rect.top && row + 1 < rect.bottom && rect.left == 0;
      if (end_moved || next_start_moved) r.wraps = false;
    }
  }
  const auto fill_rect = [&](int top, int bottom, int left, int right) {
    for (int row = top; row < bottom; ++row) fill(line(row), left, right, blank, false);
  };
  if (std::abs(downward) >= height || std::abs(rightward) >= width) {
    fill_rect(rect.top, rect.bottom, rect.left, rect.right);
    return;
  }
  // For columns 10 to 20, `rightward` 3 copies 13 to 20 onto 10, and -3 copies 10 to 17 onto 13.
  const int source_left = rect.left + std::max(rightward, 0);
  const int source_right = rect.right + std::min(rightward, 0);
  const int target_left = source_left - rightward;
  const auto copy_row = [&](int from, int to) {
    Row& source = line(from);
    Row& target = line(to);
    const auto first = source.cells.begin() + source_left;
    const auto last = source.cells.begin() + source_right;
    const auto target_first = target.cells.begin() + target_left;
    // Within one row the ranges can overlap, so text going right is copied from its end to avoid
    // overwriting cells still to be read.
    if (from != to || rightward > 0) {
      std::copy(first, last, target_first);
    } else {
      std::copy_backward(first, last, target_first + (last - first));
    }
    const int target_right = target_left + (source_right - source_left);
    target.written = static_cast<std::uint16_t>(std::max<int>(target.written, target_right));
  };
  if (downward >= 0) {
    // The row order matters for the same reason: a source row is read before it becomes a target.
    for (int row = rect.top; row + downward < rect.bottom; ++row) copy_row(row + downward, row);
  } else {
    for (int row = rect.bottom - 1; row + downward >= rect.top; --row) {
      copy_row(row + downward, row);
    }
  }
  // The vacated strips still hold old cells and are blanked after the copying.
  if (downward > 0) fill_rect(rect.bottom - downward, rect.bottom, rect.left, rect.right);
  if (downward < 0) fill_rect(rect.top, rect.top - downward, rect.left, rect.right);
  if (rightward > 0) fill_rect(rect.top, rect.bottom, rect.right - rightward, rect.right);
  if (rightward < 0) fill_rect(rect.top, rect.bottom, rect.left, rect.left - rightward);
  // The copying can split a pair across the rectangle's sides, and the fills mend just the edges
  // of their own strips.
  for (int row = rect.top; row < rect.bottom; ++row) {
    mend_wide_pair(line(row), rect.left);
    mend_wide_pair(line(row), rect.right);
  }
}

}  // namespace kov::tui
