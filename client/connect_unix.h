#pragma once
// A validated connection to a daemon listening on a Unix socket.

#include <asio/awaitable.hpp>
#include <string>

#include "client/connection.h"

namespace kov::client {

// Connects ("connect to {path}" around failures), checks that the daemon runs as our user or
// root, then handshakes and validates: Ping failures under "query daemon IPC capabilities",
// check failures under "validate daemon IPC capabilities".
asio::awaitable<Connection> connect_unix(const std::string& path);

}  // namespace kov::client
