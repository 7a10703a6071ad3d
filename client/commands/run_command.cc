#include "client/commands/run_command.h"

#include <fmt/format.h>
#include <malloc.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <optional>
#include <string_view>

#include "client/commands/run_script.h"
#include "client/config/session_settings.h"
#include "common/error.h"
#include "common/logging.h"
#include "common/utf8.h"

namespace kov::client {
namespace {

// The extension of the path's last component: the text after its last `.`, where a name whose
// only `.` is its first character, `.` and `..` have none. Trailing `/` and `.` components do
// not count as the last component.
std::optional<std::string_view> path_extension(std::string_view path) {
  std::string_view last;
  bool first = true;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) {
      first = false;
      continue;
    }
    if (part == "." && !first) continue;
    last = part;
    first = false;
  }
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return last.substr(dot + 1);
}

}  // namespace

RunOptions parse_run_args(const std::vector<std::string>& args) {
  RunOptions options;
  std::optional<std::string> path;
  for (const std::string& arg : args) {
    if (!common::is_valid_utf8(arg)) {
      throw common::Error("`kov-client run` file path must be valid UTF-8");
    }
    if (arg == "--session-refresh") {
      take_session_refresh_flag(options.session_refresh);
    } else if (arg.starts_with('-')) {
      throw common::Error(fmt::format("unknown `kov-client run` option `{}`", arg));
    } else if (path) {
      throw common::Error("`kov-client run` accepts exactly one .kov file path");
    } else {
      path = arg;
    }
  }
  if (!path) throw common::Error("`kov-client run` expects a .kov file path");
  if (path_extension(*path) != "kov") {
    throw common::Error("`kov-client run` only accepts files with the .kov extension");
  }
  options.script_path = *path;
  return options;
}

int run_script_command(const RunOptions& options) {
  common::init_logging();
  // Output chunks come and go at a steady size; keep freed memory for the next one instead of
  // handing it back to the system after every chunk.
  ::mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  std::optional<asio::io_context> runtime;
  common::with_context("build the runtime of `kov-client run`", [&] { runtime.emplace(); });
  ScriptOutput output(STDOUT_FILENO, STDERR_FILENO);
  auto result = asio::co_spawn(*runtime, run_script(options, process_environment(), output),
                               asio::use_future);
  runtime->run();
  try {
    return script_exit_status(result.get());
  } catch (...) {
    // Output that arrived before the failure is not held back.
    try {
      output.flush();
    } catch (const std::exception&) {
    }
    throw;
  }
}

int script_exit_status(std::int32_t exit_code) {
  return exit_code >= 0 && exit_code <= 255 ? exit_code : 1;
}

}  // namespace kov::client
