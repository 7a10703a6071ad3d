#pragma once
// The kov-client command line: the subcommand word routes the rest to its command's parser;
// help and version are printed here.

#include <string>
#include <variant>
#include <vector>

#include "client/commands/fg_command.h"
#include "client/commands/run_command.h"
#include "client/commands/session_command.h"
#include "client/commands/target_command.h"
#include "client/config/environment.h"

namespace kov::client {

struct CliCommand {
  struct Help {
    bool operator==(const Help&) const = default;
  };
  struct Version {
    bool operator==(const Version&) const = default;
  };
  std::variant<Help, Version, RunOptions, FgCommand, SessionCommand, TargetCommand> value;
  bool operator==(const CliCommand&) const = default;
};

// `argv` is the whole argument list, the program name first. Every word is examined before any
// command runs.
CliCommand parse_cli_args(const std::vector<std::string>& argv);

// Parses and runs the command; returns the exit status (the script's exit code for `run`, else
// 0). Failures throw.
int cli_main(const std::vector<std::string>& argv, const Environment& env);

}  // namespace kov::client
