#pragma once
// A style is a patch over a cell: a colour that is set replaces the cell's, an unset one keeps
// it; `add` switches modifiers on and `sub` switches them off. Patching style A with B gives the
// style that acts as A then B.

#include <optional>

#include "tui/term/color.h"
#include "tui/term/modifier.h"

namespace kov::tui::term {

struct Style {
  std::optional<Color> fg;
  std::optional<Color> bg;
  Modifier add;
  Modifier sub;

  constexpr Style fg_color(Color c) const {
    Style s = *this;
    s.fg = c;
    return s;
  }
  constexpr Style bg_color(Color c) const {
    Style s = *this;
    s.bg = c;
    return s;
  }
  constexpr Style add_modifier(Modifier m) const {
    Style s = *this;
    s.add |= m;
    s.sub &= ~m;
    return s;
  }
  constexpr Style remove_modifier(Modifier m) const {
    Style s = *this;
    s.sub |= m;
    s.add &= ~m;
    return s;
  }
  // This style, then `other` on top of it.
  constexpr Style patch(const Style& other) const {
    Style s = *this;
    if (other.fg) s.fg = other.fg;
    if (other.bg) s.bg = other.bg;
    s.add = (s.add & ~other.sub) | other.add;
    s.sub = (s.sub & ~other.add) | other.sub;
    return s;
  }

  friend constexpr bool operator==(const Style&, const Style&) = default;
};

// Shorthands: Style{}.fg_color(...) reads long at call sites.
constexpr Style fg(Color c) {
  return Style{}.fg_color(c);
}
constexpr Style fg_bg(Color f, Color b) {
  return Style{}.fg_color(f).bg_color(b);
}

}  // namespace kov::tui::term
