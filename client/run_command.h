#pragma once
// `kov-client run`: the command line of the script runner, and its entry.

#include <filesystem>
#include <string>
#include <vector>

namespace kov::client {

struct RunOptions {
  std::filesystem::path script_path;  // as written on the command line
  bool session_refresh = false;
  bool operator==(const RunOptions&) const = default;
};

// The words after `run`: one .kov file path and `--session-refresh`, in any order.
RunOptions parse_run_args(const std::vector<std::string>& args);

// Runs the script to its end; returns its exit code.
int run_script_command(const RunOptions& options);

}  // namespace kov::client
