/*
 * Parses the arguments, together with three environment values, into one command and runs it. Help
 * and version texts go straight to standard output, and a debug command is handed on with its
 * socket path and body.
 */
#include "tui/tui_main.h"

#include <unistd.h>

#include <cerrno>

#include "common/error.h"
#include "common/os_error.h"
#include "tui/command_line.h"
#include "tui/debug_command.h"
#include "tui/usage_text.h"

namespace kov::tui {
namespace {

void print_fixed_text(std::string_view text) {
  // One write may take only part of the text: if 40 of 100 bytes go out, the next pass writes the
  // other 60. An interrupted call is repeated with nothing removed.
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw common::os_error_with_context("write standard output", errno);
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void tui_main(const std::vector<std::string>& args, const client::Environment& env) {
  const TuiStartEnvironment start_env{
      .debug_socket = env.get("KOV_TUI_DEBUG_SOCKET"),
      .session = env.get("KOV_SESSION"),
      .session_refresh = env.get("KOV_SESSION_REFRESH"),
  };
  const TuiCommand command = parse_tui_command(args, start_env);
  if (std::holds_alternative<TuiCommand::Help>(command.value)) {
    print_fixed_text(kTuiUsage);
  } else if (std::holds_alternative<TuiCommand::Version>(command.value)) {
    print_fixed_text(kTuiVersionLine);
  } else if (const auto* debug = std::get_if<TuiCommand::Debug>(&command.value)) {
    run_debug_command(debug->socket_path, debug->body);
  } else {
    throw common::Error("the interactive interface is not available in this build");
  }
}

}  // namespace kov::tui
