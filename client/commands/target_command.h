#pragma once
// `kov-client target`: how the client would reach the daemon, shown without contacting it.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "client/config/environment.h"

namespace kov::client {

// The help text of `kov-client target`, printed for TargetCommand::Help.
extern const std::string_view kTargetUsage;

struct TargetCommand {
  struct Help {
    bool operator==(const Help&) const = default;
  };
  struct Resolve {
    std::optional<std::string> profile;
    bool json = false;
    bool operator==(const Resolve&) const = default;
  };
  struct List {
    bool json = false;
    bool operator==(const List&) const = default;
  };
  std::variant<Help, Resolve, List> value;
  bool operator==(const TargetCommand&) const = default;
};

// The words after `target`.
TargetCommand parse_target_args(const std::vector<std::string>& args);

// Runs `resolve` or `list` and prints the result on standard output.
void run_target_command(const TargetCommand& command, const Environment& env);

}  // namespace kov::client
