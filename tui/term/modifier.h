/*
 * A set is a plain 16-bit value that operators combine and mask at compile time. Each named flag
 * owns one of the low nine bits.
 */
#pragma once
// Text attributes of a cell (bold, dim, italic, ...), as a set of bits.

#include <cstdint>

namespace kov::tui::term {

struct Modifier {
  uint16_t bits = 0;

  // Only declared here, since the type is still incomplete inside its own body; the inline
  // definitions follow it.
  static const Modifier None, Bold, Dim, Italic, Underlined, SlowBlink, RapidBlink, Reversed,
      Hidden, CrossedOut;

  // True only when all bits of `m` are set, so None is contained in every set.
  constexpr bool contains(Modifier m) const { return (bits & m.bits) == m.bits; }
  constexpr bool empty() const { return bits == 0; }
  constexpr Modifier operator|(Modifier m) const { return Modifier{uint16_t(bits | m.bits)}; }
  constexpr Modifier operator&(Modifier m) const { return Modifier{uint16_t(bits & m.bits)}; }
  // The mask keeps the complement within the nine flags: ~Bold is 0x1fe. A tenth flag would need a
  // wider mask.
  constexpr Modifier operator~() const { return Modifier{uint16_t(~bits & 0x1ff)}; }
  constexpr Modifier& operator|=(Modifier m) { return *this = *this | m; }
  constexpr Modifier& operator&=(Modifier m) { return *this = *this & m; }
  friend constexpr bool operator==(const Modifier&, const Modifier&) = default;
};

inline constexpr Modifier Modifier::None{0};
inline constexpr Modifier Modifier::Bold{1 << 0};
inline constexpr Modifier Modifier::Dim{1 << 1};
inline constexpr Modifier Modifier::Italic{1 << 2};
inline constexpr Modifier Modifier::Underlined{1 << 3};
inline constexpr Modifier Modifier::SlowBlink{1 << 4};
inline constexpr Modifier Modifier::RapidBlink{1 << 5};
inline constexpr Modifier Modifier::Reversed{1 << 6};
inline constexpr Modifier Modifier::Hidden{1 << 7};
inline constexpr Modifier Modifier::CrossedOut{1 << 8};

}  // namespace kov::tui::term
