#pragma once
// Colours of a cell: the terminal's default (Reset), the sixteen named colours, an entry of the
// 256-colour palette (Indexed) or a 24-bit colour (Rgb). A plain value compared by kind and value.

#include <cstdint>

namespace kov::tui::term {

struct Color {
  enum class Kind : uint8_t {
    Reset,
    Black,
    Red,
    Green,
    Yellow,
    Blue,
    Magenta,
    Cyan,
    Gray,      // ANSI 7
    DarkGray,  // ANSI 8, bright black
    LightRed,
    LightGreen,
    LightYellow,
    LightBlue,
    LightMagenta,
    LightCyan,
    White,  // ANSI 15, bright white
    Indexed,
    Rgb,
  };

  Kind kind = Kind::Reset;
  // Indexed: the palette entry in `r`. Rgb: the three components. Zero otherwise.
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;

  static constexpr Color indexed(uint8_t index) { return Color{Kind::Indexed, index, 0, 0}; }
  static constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b) { return Color{Kind::Rgb, r, g, b}; }

  friend constexpr bool operator==(const Color&, const Color&) = default;

  static const Color Reset, Black, Red, Green, Yellow, Blue, Magenta, Cyan, Gray, DarkGray,
      LightRed, LightGreen, LightYellow, LightBlue, LightMagenta, LightCyan, White;
};

inline constexpr Color Color::Reset{Color::Kind::Reset};
inline constexpr Color Color::Black{Color::Kind::Black};
inline constexpr Color Color::Red{Color::Kind::Red};
inline constexpr Color Color::Green{Color::Kind::Green};
inline constexpr Color Color::Yellow{Color::Kind::Yellow};
inline constexpr Color Color::Blue{Color::Kind::Blue};
inline constexpr Color Color::Magenta{Color::Kind::Magenta};
inline constexpr Color Color::Cyan{Color::Kind::Cyan};
inline constexpr Color Color::Gray{Color::Kind::Gray};
inline constexpr Color Color::DarkGray{Color::Kind::DarkGray};
inline constexpr Color Color::LightRed{Color::Kind::LightRed};
inline constexpr Color Color::LightGreen{Color::Kind::LightGreen};
inline constexpr Color Color::LightYellow{Color::Kind::LightYellow};
inline constexpr Color Color::LightBlue{Color::Kind::LightBlue};
inline constexpr Color Color::LightMagenta{Color::Kind::LightMagenta};
inline constexpr Color Color::LightCyan{Color::Kind::LightCyan};
inline constexpr Color Color::White{Color::Kind::White};

}  // namespace kov::tui::term
