#pragma once
// Keeping every connection of kov-tui on the named session the user chose: attach (with
// explicit recovery after a daemon restart when refresh is allowed) and check that the daemon
// made it the connection's current session.

#include <asio/awaitable.hpp>
#include <string>

#include "client/link/connection.h"
#include "client/live/connector.h"

namespace kov::client {

// The connection, now bound; otherwise it is closed and the error says why: the attach failure
// under "attach named session `{}` with explicit restart recovery" (refresh allowed) or under
// the hint to restart with `--session-refresh` (not allowed), or "daemon did not make named
// session `{}` current after a successful attach".
asio::awaitable<Connection> bind_named_session(Connection connection, std::string selector,
                                               bool refresh);

// One attempt of a session-binding connector: the inner attempt (its failure unchanged), then
// bind_named_session.
asio::awaitable<Connection> connect_and_bind(Connector inner, std::string selector, bool refresh);

// A connector whose every connection is bound to the named session.
Connector session_binding_connector(Connector inner, std::string selector, bool refresh);

}  // namespace kov::client
