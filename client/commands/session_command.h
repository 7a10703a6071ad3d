#pragma once
// `kov-client session`: the command line of the named-session commands, and their entry.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "client/config/environment.h"
#include "client/link/connection.h"
#include "common/error.h"

namespace kov::client {

// The help text of `kov-client session`, printed for SessionCommand::Help.
extern const std::string_view kSessionUsage;

enum class SessionListFilter { Active, Archived, All };

struct SessionCommand {
  struct Help {
    bool operator==(const Help&) const = default;
  };
  struct Create {
    std::string name;
    bool json = false;
    bool operator==(const Create&) const = default;
  };
  struct List {
    SessionListFilter filter = SessionListFilter::Active;
    bool json = false;
    bool operator==(const List&) const = default;
  };
  struct Archive {
    std::string selector;
    bool json = false;
    bool operator==(const Archive&) const = default;
  };
  struct Restore {
    std::string selector;
    bool json = false;
    bool operator==(const Restore&) const = default;
  };
  struct Attach {
    std::string selector;
    bool json = false;
    bool refresh = false;
    bool operator==(const Attach&) const = default;
  };
  struct Info {
    std::string selector;
    bool json = false;
    bool operator==(const Info&) const = default;
  };
  std::variant<Help, Create, List, Archive, Restore, Attach, Info> value;
  bool operator==(const SessionCommand&) const = default;
};

// The words after `session`.
SessionCommand parse_session_args(const std::vector<std::string>& args);

// The selector and `--json` of `create`, `archive`, `restore` and `info` (`sub`).
struct SessionSelectorArgs {
  std::string selector;
  bool json = false;
};
SessionSelectorArgs parse_session_selector_args(std::string_view sub,
                                                const std::vector<std::string>& args);

// The words after `attach`.
SessionCommand::Attach parse_session_attach_args(const std::vector<std::string>& args);

// Connects, sends the command's request (up to three for `attach`), prints the result and drops
// the connection. `command` is anything but Help.
asio::awaitable<void> run_session_command(const SessionCommand& command, const Environment& env);

// The sessions of an `Ok` `SessionList` reply to request `id`; any other reply is an error named
// after `operation`, as for single-session replies.
asio::awaitable<std::vector<protocol::SessionInfo>> await_session_response(
    Connection& connection, std::uint32_t id, std::string_view operation);

}  // namespace kov::client
