/*
 * Tries candidate programs in order and keeps one failure text for each, so the final error tells
 * what went wrong with every one of them. A run that could not start and a run that exited without
 * success are worded differently but land in the same list, which run_daemon_command turns into a
 * single exception.
 */
#include "client/daemon/daemon_command.h"

#include <fmt/format.h>

#include "client/config/path_display.h"
#include "client/daemon/command_line_display.h"
#include "client/link/unix_stream.h"
#include "common/utf8.h"

namespace kov::client {
namespace {

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

void append_output_section(std::string& message, std::string_view label, std::string_view bytes) {
  const std::string text = common::to_utf8_lossy(bytes);
  // The view points into `text`, so trimming copies nothing, and `text` has to stay alive until
  // the message is built.
  std::string_view trimmed = text;
  while (!trimmed.empty() && is_white_space(trimmed.front())) trimmed.remove_prefix(1);
  while (!trimmed.empty() && is_white_space(trimmed.back())) trimmed.remove_suffix(1);
  if (!trimmed.empty()) message += fmt::format("\n{}: {}", label, trimmed);
}

std::string start_failure_line(const std::string& command_line, const common::Error& error) {
  return fmt::format("failed to run `{}`: {}", command_line, error.message());
}

std::string exit_failure_line(const std::string& command_line, const CapturedRun& run) {
  std::string line = fmt::format("`{}` exited with status {}", command_line,
                                 common::describe_exit_status(run.status));
  append_output_section(line, "stderr", run.stderr_bytes);
  append_output_section(line, "stdout", run.stdout_bytes);
  return line;
}

common::Error no_daemon_executable_error(std::string_view action, const std::string& socket_path,
                                         const std::vector<std::string>& failure_lines) {
  std::string message =
      fmt::format("no kovd executable was able to {} {}", action, display_path(socket_path));
  // With no failure lines the message stays a single line, which is what an empty candidate list
  // gives.
  for (const std::string& line : failure_lines) {
    message.push_back('\n');
    message += line;
  }
  return common::Error(std::move(message));
}

void run_daemon_command(const std::vector<std::string>& candidates,
                        const std::vector<std::string>& args, std::string_view action,
                        const std::string& socket_path) {
  std::vector<std::string> failure_lines;
  for (const std::string& candidate : candidates) {
    const std::string command_line = display_command_line(candidate, args);
    try {
      const CapturedRun run = run_captured(candidate, args);
      // The first success ends the search: later candidates are not run, and the failures gathered
      // so far are dropped without being reported.
      if (run.status.success()) return;
      failure_lines.push_back(exit_failure_line(command_line, run));
    } catch (const common::Error& error) {
      // Only common::Error counts as a failed candidate. Another exception type leaves the loop
      // and reaches the caller.
      failure_lines.push_back(start_failure_line(command_line, error));
    }
  }
  throw no_daemon_executable_error(action, socket_path, failure_lines);
}

}  // namespace kov::client
