#pragma once
// What `kov-client run` was asked to do: read from its command line, used by the script runner.

#include <filesystem>

namespace kov::client {

struct RunOptions {
  std::filesystem::path script_path;  // as written on the command line
  bool session_refresh = false;
  bool operator==(const RunOptions&) const = default;
};

}  // namespace kov::client
