#pragma once
// The local daemon: where its socket lies by default.

#include <asio/awaitable.hpp>
#include <filesystem>
#include <optional>
#include <string>

#include "client/connection.h"
#include "client/environment.h"
#include "common/error.h"

namespace kov::client {

// `kovd.sock` in `kov-shell` under XDG_RUNTIME_DIR, else under TMPDIR, else under /tmp; an empty
// variable counts as unset.
std::filesystem::path default_socket_path(const Environment& env);

// A handshaken and validated connection to the local daemon at `socket_path`, starting the
// daemon first when the socket does not answer; none when it could not be reached in time.
asio::awaitable<std::optional<Connection>> ensure_local_daemon(const std::string& socket_path,
                                                               const Environment& env);

// The local version check and, when enabled, the restart handoff on a validated connection;
// yields the connection to use (a fresh one after a restart), or none.
asio::awaitable<std::optional<Connection>> connect_local_daemon(Connection connection,
                                                                const std::string& socket_path,
                                                                const Environment& env);

// "kovd is not available at {}".
common::Error daemon_unavailable_error(const std::string& socket_path);

}  // namespace kov::client
