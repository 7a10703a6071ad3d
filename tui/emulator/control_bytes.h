#pragma once
// The C0 control bytes that start, end or cancel a sequence in a job's output.

namespace kov::tui {

inline constexpr unsigned char kBel = 0x07;
inline constexpr unsigned char kCan = 0x18;
inline constexpr unsigned char kSub = 0x1a;
inline constexpr unsigned char kEsc = 0x1b;

}  // namespace kov::tui
