#pragma once
// The failure a debug reply carries: a code ("INVALID_REQUEST", "INTERNAL", "UNAVAILABLE") and a
// reason for people.

#include <string>

#include "protocol/codec.h"

namespace kov::tui::debug {

struct TuiDebugError {
  std::string code;
  std::string message;
  KOV_CODEC(TuiDebugError);
};

inline constexpr const char* kInvalidRequest = "INVALID_REQUEST";
inline constexpr const char* kInternal = "INTERNAL";
inline constexpr const char* kUnavailable = "UNAVAILABLE";

}  // namespace kov::tui::debug
