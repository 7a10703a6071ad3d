#pragma once
// The local daemon: reaching it (starting it when needed), the version check on the local road
// with its restart handoff, and the offline error.
//
// client/daemon/ is the only part of the client library that writes to standard error (start
// failures, version warnings, restart notices). A full-screen program must not call into it once
// it owns the terminal.

#include <asio/awaitable.hpp>
#include <filesystem>
#include <optional>
#include <string>

#include "client/config/environment.h"
#include "client/daemon/daemon_start.h"
#include "client/link/connection.h"
#include "common/error.h"

namespace kov::client {

// The version check of a connection from ensure_local_daemon, which it takes over: unless
// KOV_NO_VERSION_CHECK is on, one more Ping, then on a version mismatch the warning, or with
// KOV_AUTO_UPDATE_KOVD on a restart by a candidate that reports the client's version and a fresh
// connection. Yields the connection to use, or none when the validation fails or the daemon is not
// back after a restart. Never fails: what goes wrong is explained on standard error.
asio::awaitable<std::optional<Connection>> connect_local_daemon(Connection&& connection,
                                                                const std::string& socket_path,
                                                                const Environment& env);

// "kovd is not available at {}".
common::Error daemon_unavailable_error(const std::string& socket_path);

}  // namespace kov::client
