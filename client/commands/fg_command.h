#pragma once
// `kov-client fg`: the command line of the foreground watch.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kov::client {

// The help text of `kov-client fg`, printed for FgCommand::Help.
extern const std::string_view kFgUsage;

struct FgWatchOptions {
  std::string job_id;                  // exactly as given
  std::optional<std::string> session;  // --session
  bool session_refresh = false;
  bool jsonl = false;
  bool operator==(const FgWatchOptions&) const = default;
};

struct FgCommand {
  struct Help {
    bool operator==(const Help&) const = default;
  };
  std::variant<Help, FgWatchOptions> value;
  bool operator==(const FgCommand&) const = default;
};

// The words after `fg`: its help, or `watch` with one job ID and its options.
FgCommand parse_fg_args(const std::vector<std::string>& args);

}  // namespace kov::client
