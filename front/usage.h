#pragma once
// The texts `kov` prints for its help and version words.

#include <string_view>

#include "common/version.h"

namespace kov::front {

// The help text, without the line feed that follows it when printed.
extern const std::string_view usage_text;

inline constexpr std::string_view version_line = "kov " KOV_VERSION;

}  // namespace kov::front
