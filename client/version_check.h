#pragma once
// The client's own version, which every program prints and compares with the daemon's.

#include <string_view>

namespace kov::client {

inline constexpr std::string_view CLIENT_VERSION = "0.1.1";

}  // namespace kov::client
