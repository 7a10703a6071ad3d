#pragma once
// Reaching a remote daemon through `ssh` and its gateway command: the remote shell runs the
// gateway, which relays the daemon protocol over ssh's standard input and output.

#include <asio/awaitable.hpp>
#include <string>

#include "client/config/transport_resolution.h"
#include "client/link/connection.h"

namespace kov::client {

struct SshConnection {
  Connection connection;
  std::string daemon_version;
};

// Refuses a destination that begins with `-`, which ssh would read as an option: "client
// profile `{name}`: ssh destination `{destination}` must not begin with `-`, which ssh would read
// as an option". The settings refuse such destinations already; this guards every caller that
// runs ssh.
void check_ssh_destination(const ResolvedTransport::Ssh& target);

// Starts `ssh <destination> <gateway_command>` with piped standard streams (the ssh found on
// PATH), collects its error output in the background, then handshakes and validates. Handshake
// and validation failures come back as one diagnosed message. Must run inside the runtime that
// will carry the connection, since the collector is a task on it.
asio::awaitable<SshConnection> connect_ssh(const ResolvedTransport& transport);

}  // namespace kov::client
