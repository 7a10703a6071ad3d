#pragma once
// The one way the `run`, `fg watch` and `session` commands get a daemon connection: read the
// settings, resolve the transport, connect (starting the local daemon when needed), handshake,
// validate.

#include <asio/awaitable.hpp>

#include "client/config/environment.h"
#include "client/link/connection.h"

namespace kov::client {

asio::awaitable<Connection> connect_for_command(const Environment& env);

}  // namespace kov::client
