/*
 * Turns an unknown subcommand into a running program and its exit status. dispatch_extension
 * checks the name, loads and validates the configuration, then picks a program from the configured
 * commands or, failing that, from the search path. run_extension_program starts it and waits.
 * Every failure on the way is thrown as common::Error, so a returned number comes from a program
 * that was started.
 */
#include "front/extension_dispatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/client_config_file.h"
#include "common/error.h"
#include "common/os_error.h"
#include "common/search_path.h"
#include "common/utf8.h"
#include "common/white_space.h"
#include "front/child_signals.h"
#include "front/kebab_name.h"
#include "front/program_start.h"
#include "front/toml_error.h"

namespace kov::front {
namespace {

constexpr std::array<std::string_view, 7> reserved_names = {"run",    "tui",    "help",   "client",
                                                            "daemon", "target", "version"};

// Keeps a variable that is set but empty apart from one that is unset; client_config_path receives
// that difference.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// How kov words the failures of client.toml.
constexpr common::ClientConfigTexts kConfigTexts{"stream did not contain valid UTF-8",
                                                 toml_error_text};

// The configuration of the current user; the defaults when there is no file to read (no
// XDG_CONFIG_HOME or HOME, or no file).
ExtensionsConfig load_extensions_config() {
  const std::optional<std::filesystem::path> path =
      common::client_config_path(variable("XDG_CONFIG_HOME"), variable("HOME"));
  if (!path) return {};
  const std::optional<std::string> text = common::read_client_config(*path, kConfigTexts);
  if (!text) return {};
  const toml::table root = common::parse_client_config(*text, *path, kConfigTexts);
  // The source text goes along with the parsed section so that a decoding error can point at its
  // place in the file.
  return common::with_context(
      fmt::format("parse config {}", common::to_utf8_lossy(path->native())),
      [&] { return read_extensions_config(root.get("extensions"), *text); });
}

}  // namespace

// All entries are checked, not just the one being called, so a single bad entry stops the dispatch
// of every extension.
void validate_extension_commands(const ExtensionsConfig& config) {
  for (const auto& [name, command] : config.commands) {
    if (std::find(reserved_names.begin(), reserved_names.end(), name) != reserved_names.end()) {
      throw common::Error(fmt::format(
          "extension name `{}` is reserved for a built-in or first-party kov subcommand", name));
    }
    check_kebab_name(name, "extension name");
    const std::string_view trimmed = common::trim_white_space(command.program);
    if (trimmed.empty()) {
      throw common::Error(fmt::format("extension `{}` program must not be empty", name));
    }
    // Trimming only removes bytes at the ends, so a differing size means there was white space
    // there: "tool " is 5 bytes against 4.
    if (trimmed.size() != command.program.size()) {
      throw common::Error(
          fmt::format("extension `{}` program must not have leading or trailing whitespace", name));
    }
  }
}

int run_extension_program(const std::string& program, const std::vector<std::string>& args) {
  const std::string failed =
      fmt::format("failed to run extension `{}`", common::to_utf8_lossy(program));
  // Must exist before the program starts: a SIGTERM or SIGHUP that comes in between stays blocked
  // until wait can pass it on.
  SignalsPassedToChild signals;
  auto started = start_program(program, args);
  // The start yields either an error number or a child; the std::get below relies on the number
  // having been ruled out here.
  if (auto* errnum = std::get_if<int>(&started))
    throw common::os_error_with_context(failed, *errnum);
  const common::ExitStatus status =
      common::with_context(failed, [&] { return signals.wait(std::get<common::Child>(started)); });
  // A program ended by SIGTERM, signal 15, gives 143. This concerns signals that reached the
  // program alone: if `kov` caught one too while waiting, wait does not return.
  if (status.signal) return 128 + *status.signal;
  return status.code.value_or(1);
}

int dispatch_extension(const std::string& name, const std::vector<std::string>& args) {
  check_kebab_name(name, "extension subcommand");
  const ExtensionsConfig config = load_extensions_config();
  validate_extension_commands(config);

  // A configured entry wins over a `kov-` program of the same name on the search path, and works
  // with path lookup off.
  if (auto entry = config.commands.find(name); entry != config.commands.end()) {
    return run_extension_program(entry->second.program, args);
  }
  if (config.path_lookup) {
    // The name has passed the kebab-case check by now, before it becomes part of a file name.
    if (auto program =
            common::find_executable_on_path("kov-" + name, common::search_path_value())) {
      return run_extension_program(*program, args);
    }
  }
  throw common::Error(fmt::format(
      "unknown kov subcommand `{}`; supported: client, session, fg, tui, daemon, run, help, "
      "version, <extension>",
      name));
}

}  // namespace kov::front
