#pragma once
// The fixed texts kov-tui prints for help and version.

#include <string_view>

namespace kov::tui {

extern const std::string_view kTuiVersionLine;
extern const std::string_view kTuiUsage;

}  // namespace kov::tui
