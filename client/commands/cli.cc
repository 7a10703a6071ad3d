/*
 * Turns the argument list into one CliCommand and then runs the alternative it holds. Parsing
 * finishes before anything is printed or connected, so a bad argument throws without side effects.
 * Help texts and the version line go straight to standard output, `fg` and `session` bodies run on
 * the asynchronous command runtime, and `run` and `target` are called directly. The status is the
 * script's for `run` and 0 for the rest.
 */
#include "client/commands/cli.h"

#include <fmt/format.h>

#include "client/commands/command_runtime.h"
#include "client/commands/fg_watch.h"
#include "client/commands/standard_output.h"
#include "client/commands/usage_text.h"
#include "common/error.h"
#include "common/utf8.h"

namespace kov::client {
namespace {

void print_fixed_text(std::string_view text) {
  common::with_context("write standard output", [&] { write_stdout(text); });
}

}  // namespace

CliCommand parse_cli_args(const std::vector<std::string>& argv) {
  // Covers an empty list as well as a lone program name, which keeps `argv[1]` and `begin() + 2`
  // below within bounds.
  if (argv.size() < 2) return CliCommand{CliCommand::Help{}};
  const std::string& word = argv[1];
  const std::vector<std::string> rest(argv.begin() + 2, argv.end());
  // A word that is not valid UTF-8 is treated as a help request, so the text quoted in the
  // unknown-subcommand error below is valid UTF-8. With further words after it, it fails like
  // `help` with extra arguments.
  if (!common::is_valid_utf8(word) || word == "help" || word == "-h" || word == "--help") {
    if (!rest.empty()) throw common::Error("`kov-client help` does not accept extra arguments");
    return CliCommand{CliCommand::Help{}};
  }
  if (word == "version" || word == "-V" || word == "--version") {
    if (!rest.empty()) throw common::Error("`kov-client version` does not accept extra arguments");
    return CliCommand{CliCommand::Version{}};
  }
  if (word == "run") return CliCommand{parse_run_args(rest)};
  if (word == "fg") return CliCommand{parse_fg_args(rest)};
  if (word == "session") return CliCommand{parse_session_args(rest)};
  if (word == "target") return CliCommand{parse_target_args(rest)};
  throw common::Error(fmt::format(
      "unknown kov-client subcommand `{}`; supported: help, version, run, fg, session, target",
      word));
}

int cli_main(const std::vector<std::string>& argv, const Environment& env) {
  const CliCommand command = parse_cli_args(argv);
  if (std::holds_alternative<CliCommand::Help>(command.value)) {
    print_fixed_text(kMainUsage);
  } else if (std::holds_alternative<CliCommand::Version>(command.value)) {
    print_fixed_text(kVersionLine);
  } else if (const auto* run = std::get_if<RunOptions>(&command.value)) {
    // Returns at once because the script's exit code must not be replaced by the 0 at the end.
    return run_script_command(*run);
  } else if (const auto* fg = std::get_if<FgCommand>(&command.value)) {
    if (std::holds_alternative<FgCommand::Help>(fg->value)) {
      print_fixed_text(kFgUsage);
    } else {
      const auto& options = std::get<FgWatchOptions>(fg->value);
      // The body takes `options` and `env` by reference; this is sound because the call blocks
      // until the body completes, while `command` is still alive.
      run_on_command_runtime("build the runtime for the foreground command",
                             [&] { return run_fg_watch(options, env); });
    }
  } else if (const auto* session = std::get_if<SessionCommand>(&command.value)) {
    if (std::holds_alternative<SessionCommand::Help>(session->value)) {
      print_fixed_text(kSessionUsage);
    } else {
      run_on_command_runtime("build the runtime for the session command",
                             [&] { return run_session_command(*session, env); });
    }
  } else if (const auto* target = std::get_if<TargetCommand>(&command.value)) {
    if (std::holds_alternative<TargetCommand::Help>(target->value)) {
      print_fixed_text(kTargetUsage);
    } else {
      run_target_command(*target, env);
    }
  }
  return 0;
}

}  // namespace kov::client
