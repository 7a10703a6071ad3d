#pragma once
// Binding a validated connection to a named session, with explicit recovery after a daemon
// restart when the user allowed it.

#include <asio/awaitable.hpp>
#include <string>

#include "client/link/connection.h"

namespace kov::client {

asio::awaitable<protocol::SessionInfo> attach_session(Connection& connection,
                                                      const std::string& selector, bool refresh);

asio::awaitable<protocol::SessionInfo> inspect_session(Connection& connection,
                                                       const std::string& selector);

// Attach; on failure and with permission, inspect, and when the scope needs a refresh attach
// again with refresh. At most three requests, one after the other. A first attach that lost the
// link (Disconnected) is not followed by any: its failure is thrown at once.
asio::awaitable<protocol::SessionInfo> attach_named_session(Connection& connection,
                                                            const std::string& selector,
                                                            bool allow_refresh);

}  // namespace kov::client
