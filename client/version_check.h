#pragma once
// The client's own version, which every program prints and compares with the daemon's.

#include <string_view>

#include "client/environment.h"

namespace kov::client {

inline constexpr std::string_view CLIENT_VERSION = "0.1.1";

// Prints the version-mismatch warning to standard error when the daemon's version differs and
// the check is not switched off.
void warn_on_version_mismatch(std::string_view daemon_version, const Environment& env);

}  // namespace kov::client
