/*
 * Stores text in a flat, row-by-row grid of cells and keeps two-column graphemes whole. The string
 * and line writers reject a start outside the area, work out a right limit and share one loop,
 * which splits the text into graphemes and hands those that fit to put. put stores the symbol and
 * repairs the cells around it; it checks no bounds, so its callers must make sure that position
 * and width fit.
 */
#include "tui/term/buffer.h"

#include "tui/term/unicode.h"

namespace kov::tui::term {

void Cell::set_symbol(std::string_view grapheme) {
  size_t len = next_grapheme_length(grapheme);
  bool stored = false;
  for_each_grapheme(grapheme.substr(0, len), [&](std::string_view g, unsigned w) {
    if (!stored && w > 0) {
      set_checked_symbol(g, w);
      stored = true;
    }
  });
  if (!stored) set_checked_symbol(" ", 1);
}

Buffer::Buffer(Rect area) : area_(area), cells_(area.area()) {}

void Buffer::reset() {
  for (Cell& c : cells_) c.reset();
}

void Buffer::clear(Rect area) {
  Rect r = area.intersection(area_);
  for (uint16_t y = r.top(); y < r.bottom(); ++y) {
    // The cell just left of the area may hold a wide grapheme whose right half is about to be
    // reset; left alone, it would still claim two columns.
    if (r.left() > area_.left()) {
      Cell& left = cells_[index(uint16_t(r.left() - 1), y)];
      if (left.width() == 2) left.set_checked_symbol(" ", 1);
    }
    for (uint16_t x = r.left(); x < r.right(); ++x) cells_[index(x, y)].reset();
  }
}

void Buffer::resize(Rect area) {
  area_ = area;
  cells_.assign(area.area(), Cell{});
}

void Buffer::put(uint16_t x, uint16_t y, std::string_view g, unsigned width, const Style& style) {
  Cell& c = cells_[index(x, y)];
  // Writing over the right half of a wide grapheme blanks its left half.
  if (x > area_.x) {
    Cell& left = cells_[index(x - 1, y)];
    if (left.width() == 2) left.set_checked_symbol(" ", 1);
  }
  // Writing a narrow grapheme over the left half of a wide one blanks its right half.
  if (c.width() == 2 && width == 1 && x + 1 < area_.right()) {
    cells_[index(x + 1, y)].set_checked_symbol(" ", 1);
  }
  c.set_checked_symbol(g, width);
  c.set_style(style);
  if (width == 2) {
    Cell& next = cells_[index(x + 1, y)];
    // The right half may land on the start of another wide grapheme: writing at column 4 over one
    // that starts at 5 leaves column 6 without its left half.
    if (next.width() == 2 && x + 2 < area_.right()) {
      cells_[index(x + 2, y)].set_checked_symbol(" ", 1);
    }
    next.set_checked_symbol(" ", 1);
    next.fg = c.fg;
    next.bg = c.bg;
    next.modifiers = c.modifiers;
  }
}

uint16_t Buffer::write(uint16_t x, uint16_t y, std::string_view text, const Style& style,
                       uint16_t limit, bool* stopped) {
  uint16_t col = x;
  // Graphemes up to the first that does not fit; what lies past it is not looked at.
  for (size_t pos = 0; pos < text.size() && !*stopped;) {
    const Grapheme g = next_grapheme(text.substr(pos));
    pos += g.length;
    if (g.width == 0) continue;
    // With limit 10, a wide grapheme at column 9 would end at 11, so writing stops and column 9
    // stays as it was.
    if (col + g.width > limit) {
      *stopped = true;
      break;
    }
    put(col, y, g.symbol, g.width, style);
    col = uint16_t(col + g.width);
  }
  return col;
}

uint16_t Buffer::set_string(uint16_t x, uint16_t y, std::string_view text, const Style& style,
                            uint16_t max_width) {
  if (y < area_.top() || y >= area_.bottom() || x < area_.left() || x >= area_.right()) return x;
  bool stopped = false;
  return write(x, y, text, style, std::min<uint16_t>(area_.right(), sat_add(x, max_width)),
               &stopped);
}

uint16_t Buffer::set_line(uint16_t x, uint16_t y, const Line& line, uint16_t max_width) {
  if (y < area_.top() || y >= area_.bottom() || x < area_.left() || x >= area_.right()) return x;
  uint16_t limit = std::min<uint16_t>(area_.right(), sat_add(x, max_width));
  uint16_t col = x;
  // Shared by all spans: without it, a narrow later span could still fill the column where a wide
  // grapheme did not fit.
  bool stopped = false;
  for (const Span& s : line.spans) {
    col = write(col, y, s.content, line.style.patch(s.style), limit, &stopped);
    if (stopped) break;
  }
  return col;
}

void Buffer::set_style(Rect area, const Style& style) {
  Rect r = area.intersection(area_);
  for (uint16_t y = r.top(); y < r.bottom(); ++y)
    for (uint16_t x = r.left(); x < r.right(); ++x) cells_[index(x, y)].set_style(style);
}

}  // namespace kov::tui::term
