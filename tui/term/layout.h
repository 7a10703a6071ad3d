#pragma once
// Constraint layout: one split function used by drawing and by mouse hit-tests alike, so both
// always compute the same rectangles.
//
// `split` divides an area along one direction into consecutive parts, one per constraint:
// `Length(n)` asks for n cells, `Min(n)` for at least n, `Percentage(p)` for p percent of the
// area (rounded to the nearest cell, half up). When the asked sizes leave room over, it goes to
// the `Min` parts (shared evenly, the remainder to the last of them), or to the last part when
// there is none. When they do not fit, percentages give way first, then lengths, then minimums,
// each group from its last part backwards. All arithmetic saturates; no part is ever negative.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "tui/term/rect.h"

namespace kov::tui::term {

enum class Direction { Vertical, Horizontal };

struct Constraint {
  enum class Kind : uint8_t { Length, Min, Percentage };
  Kind kind = Kind::Length;
  uint16_t value = 0;

  static constexpr Constraint Length(uint16_t n) { return {Kind::Length, n}; }
  static constexpr Constraint Min(uint16_t n) { return {Kind::Min, n}; }
  static constexpr Constraint Percentage(uint16_t p) { return {Kind::Percentage, p}; }
};

std::vector<Rect> split(Rect area, Direction direction, std::span<const Constraint> constraints);
inline std::vector<Rect> split(Rect area, Direction direction,
                               std::initializer_list<Constraint> constraints) {
  return split(area, direction,
               std::span<const Constraint>(constraints.begin(), constraints.size()));
}

// The centred popup of `area`: the middle of three rows of (100 - percent_y) / 2, percent_y and
// (100 - percent_y) / 2 percent, then the middle of three such columns with percent_x.
Rect popup_rect(Rect area, uint16_t percent_x, uint16_t percent_y);

}  // namespace kov::tui::term
