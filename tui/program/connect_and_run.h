#pragma once
// The interactive start of kov-tui before the terminal is taken over: settings, target, the ssh
// check, the first connection (a local daemon that cannot be reached is no error: the interface
// starts offline and keeps retrying), the connector and restart hook of the target; then the run.
// Everything it prints goes to standard error while the terminal is still untouched.

#include <asio/io_context.hpp>
#include <optional>
#include <string>

#include "client/config/environment.h"
#include "client/config/transport_resolution.h"

namespace kov::tui {

struct InteractiveOptions {
  std::optional<std::string> session;
  bool session_refresh = false;
  std::optional<std::string> debug_socket;
};

// The ssh client on `path_value` (PATH, none when unset); throws the "OpenSSH `ssh` was not
// found in PATH" error naming `profile_name` when there is none.
void require_ssh_on_path(const std::string& profile_name,
                         const std::optional<std::string>& path_value);

// `runtime` is driven by another thread; the run itself happens on this one.
void connect_and_run(asio::io_context& runtime, const InteractiveOptions& options,
                     const client::Environment& env);

}  // namespace kov::tui
