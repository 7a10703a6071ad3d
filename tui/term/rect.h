#pragma once
// A rectangle of cells: x, y, width, height in 16-bit columns and rows. Every sum saturates at
// 65535 and every difference at 0, so no computation on a rectangle wraps around.

#include <algorithm>
#include <cstdint>

namespace kov::tui::term {

constexpr uint16_t sat_add(uint16_t a, uint16_t b) {
  unsigned s = unsigned(a) + unsigned(b);
  return s > 0xffff ? uint16_t(0xffff) : uint16_t(s);
}
constexpr uint16_t sat_sub(uint16_t a, uint16_t b) {
  return a > b ? uint16_t(a - b) : uint16_t(0);
}

struct Position {
  uint16_t x = 0;
  uint16_t y = 0;
  friend constexpr bool operator==(const Position&, const Position&) = default;
};

struct Rect {
  uint16_t x = 0;
  uint16_t y = 0;
  uint16_t width = 0;
  uint16_t height = 0;

  constexpr uint16_t left() const { return x; }
  constexpr uint16_t top() const { return y; }
  // One past the last column / row (saturating).
  constexpr uint16_t right() const { return sat_add(x, width); }
  constexpr uint16_t bottom() const { return sat_add(y, height); }
  constexpr uint32_t area() const { return uint32_t(width) * height; }
  constexpr bool is_empty() const { return width == 0 || height == 0; }
  constexpr bool contains(Position p) const {
    return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom();
  }
  // The part of both rectangles; empty (at this one's origin) when they do not meet.
  constexpr Rect intersection(const Rect& o) const {
    uint16_t l = std::max(left(), o.left());
    uint16_t t = std::max(top(), o.top());
    uint16_t r = std::min(right(), o.right());
    uint16_t b = std::min(bottom(), o.bottom());
    if (r <= l || b <= t) return Rect{x, y, 0, 0};
    return Rect{l, t, uint16_t(r - l), uint16_t(b - t)};
  }
  // The rectangle shrunk by `margin` cells on every side.
  constexpr Rect inner(uint16_t margin) const {
    uint16_t twice = sat_add(margin, margin);
    if (width < twice || height < twice) return Rect{sat_add(x, margin), sat_add(y, margin), 0, 0};
    return Rect{sat_add(x, margin), sat_add(y, margin), uint16_t(width - twice),
                uint16_t(height - twice)};
  }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace kov::tui::term
