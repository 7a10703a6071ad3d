#pragma once
// One cell of the screen: one grapheme (its symbol), foreground, background and modifiers.
//
// The symbol is never empty and never holds a control character: it is " " for a blank cell,
// otherwise one grapheme of width 1 or 2. A wide grapheme covers the next cell as well; that cell
// holds " " with the same style, and the diff writer does not write it.

#include <cstdint>
#include <string>
#include <string_view>

#include "tui/term/color.h"
#include "tui/term/modifier.h"
#include "tui/term/style.h"

namespace kov::tui::term {

class Cell {
 public:
  Color fg = Color::Reset;
  Color bg = Color::Reset;
  Modifier modifiers;

  const std::string& symbol() const { return symbol_; }
  // Display width of the symbol: 1, or 2 for a wide grapheme.
  unsigned width() const { return width_; }

  // Stores the first grapheme of `grapheme`; a control, zero-width or empty grapheme stores " ".
  // Prefer Buffer::set_string, which also keeps the cell a wide grapheme covers consistent.
  void set_symbol(std::string_view grapheme);
  // Stores a grapheme already known to be drawable with the given width (1 or 2).
  void set_checked_symbol(std::string_view grapheme, unsigned width) {
    symbol_.assign(grapheme);
    width_ = static_cast<uint8_t>(width);
  }

  void set_style(const Style& s) {
    if (s.fg) fg = *s.fg;
    if (s.bg) bg = *s.bg;
    modifiers = (modifiers & ~s.sub) | s.add;
  }
  Style style() const { return Style{fg, bg, modifiers, Modifier::None}; }

  // Back to a blank cell in the default style.
  void reset() {
    symbol_.assign(1, ' ');
    width_ = 1;
    fg = Color::Reset;
    bg = Color::Reset;
    modifiers = Modifier::None;
  }

  friend bool operator==(const Cell& a, const Cell& b) {
    return a.fg == b.fg && a.bg == b.bg && a.modifiers == b.modifiers && a.symbol_ == b.symbol_;
  }

 private:
  std::string symbol_ = " ";
  uint8_t width_ = 1;
};

}  // namespace kov::tui::term
