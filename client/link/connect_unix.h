#pragma once
// A validated connection to a daemon listening on a Unix socket.

#include <asio/awaitable.hpp>
#include <string>

#include "client/link/connection.h"

namespace kov::client {

// Connects ("connect to {path}" around failures), checks that the daemon runs as our user or
// root, then handshakes and validates: Ping failures under "query daemon IPC capabilities",
// check failures under "validate daemon IPC capabilities".
asio::awaitable<Connection> connect_unix(const std::string& path);

// The steps after the socket is open and its peer checked: handshake, then validation with the
// contexts above.
asio::awaitable<void> introduce_and_validate(Connection& connection);

}  // namespace kov::client
