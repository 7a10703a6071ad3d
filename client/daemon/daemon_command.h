#pragma once
// Running a daemon command (`start`, `restart`) with each candidate executable until one
// succeeds, and how the failures read: one line per candidate, gathered into one error.

#include <string>
#include <string_view>
#include <vector>

#include "client/daemon/captured_run.h"
#include "common/error.h"

namespace kov::client {

// Appends "\n{label}: {text}" with the bytes as text, trimmed of white space, when something
// remains.
void append_output_section(std::string& message, std::string_view label, std::string_view bytes);

// "failed to run `{command line}`: {OS error}".
std::string start_failure_line(const std::string& command_line, const common::Error& error);

// "`{command line}` exited with status {status}", then the stderr and stdout sections.
std::string exit_failure_line(const std::string& command_line, const CapturedRun& run);

// "no kovd executable was able to {action} {socket path}", then the failure lines, one per line.
common::Error no_daemon_executable_error(std::string_view action, const std::string& socket_path,
                                         const std::vector<std::string>& failure_lines);

// Runs each candidate with `args` through run_captured until one exits with success; when none
// does (also for an empty list), throws no_daemon_executable_error with `action`.
void run_daemon_command(const std::vector<std::string>& candidates,
                        const std::vector<std::string>& args, std::string_view action,
                        const std::string& socket_path);

}  // namespace kov::client
