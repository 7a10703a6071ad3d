#pragma once
// Reaching a remote daemon through `ssh` and its gateway command.

#include <asio/awaitable.hpp>
#include <string>

#include "client/connection.h"
#include "client/transport_config.h"

namespace kov::client {

struct SshConnection {
  Connection connection;
  std::string daemon_version;
};

// A handshaken and validated connection through the profile's gateway command, with the
// daemon's version text; failures are one diagnosed message.
asio::awaitable<SshConnection> connect_ssh(const SshProfile& profile);

}  // namespace kov::client
