#pragma once
// The command line of kov-tui: the three variables it reads and its words, turned into one
// command. Words are matched whole and case-sensitively after a lossy UTF-8 conversion; option
// values are kept as the raw bytes given. Unrecognised words of the interactive command line are
// ignored. Every error is one message without causes.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tui/debug/request_body.h"

namespace kov::tui {

// KOV_TUI_DEBUG_SOCKET, KOV_SESSION and KOV_SESSION_REFRESH as read at start; none when unset (an
// empty value counts as set).
struct TuiStartEnvironment {
  std::optional<std::string> debug_socket;
  std::optional<std::string> session;
  std::optional<std::string> session_refresh;
};

struct TuiCommand {
  struct Help {
    bool operator==(const Help&) const = default;
  };
  struct Version {
    bool operator==(const Version&) const = default;
  };
  struct Run {
    std::optional<std::string> session;  // a validated name or id
    bool session_refresh = false;
    std::optional<std::string> debug_socket;  // none: no debug server
    bool operator==(const Run&) const = default;
  };
  struct Debug {
    std::string socket_path;
    debug::TuiDebugRequestBody body;
    bool operator==(const Debug&) const = default;
  };

  std::variant<Help, Version, Run, Debug> value;
  bool operator==(const TuiCommand&) const = default;
};

// `args` are the process arguments without the program name.
TuiCommand parse_tui_command(std::vector<std::string> args, const TuiStartEnvironment& env);

}  // namespace kov::tui
