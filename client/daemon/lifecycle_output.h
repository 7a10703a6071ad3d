#pragma once
// Where the local daemon's start, restart and version check report: the log target of their
// events and the one writer of their start-up text to standard error.

#include <cstdio>
#include <string>
#include <string_view>

namespace kov::client {

inline constexpr std::string_view kLifecycleLogTarget = "daemon_lifecycle";

inline void write_stderr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace kov::client
