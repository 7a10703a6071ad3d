#pragma once
// `kov-client run`: the command line of the script runner, and its entry.

#include <cstdint>
#include <string>
#include <vector>

#include "client/commands/run_options.h"

namespace kov::client {

// The words after `run`: one .kov file path and `--session-refresh`, in any order.
RunOptions parse_run_args(const std::vector<std::string>& args);

// Sets up logging, runs the script on its own runtime until its end and returns the process
// exit status for its exit code (script_exit_status).
int run_script_command(const RunOptions& options);

// The exit status that reports a script's exit code: the code itself within 0..255, else 1.
// The exit call keeps only the low 8 bits, so 256 would otherwise read as success.
int script_exit_status(std::int32_t exit_code);

}  // namespace kov::client
