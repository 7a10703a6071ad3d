#pragma once
// Introducing this process to a new daemon connection (Handshake, id 1) and proving the daemon
// usable (Ping, id 2: readiness, protocol version, capabilities).

#include <asio/awaitable.hpp>
#include <cstdint>
#include <string>

#include "client/link/connection.h"

namespace kov::client {

inline constexpr std::uint32_t REQUIRED_PROTOCOL_VERSION = 2;

struct DaemonStatus {
  std::string version;
  std::uint32_t protocol_version = 0;
  bool ready = false;
};

// Sends Handshake and accepts only `Ok(Ack)` answering it; nothing is skipped.
asio::awaitable<void> session_handshake(Connection& connection);

// Sends Ping, accepts only its `Pong`, and stores the Pong's capabilities on the connection.
asio::awaitable<DaemonStatus> query_daemon_capabilities(Connection& connection);

// Readiness, then the protocol version, then the mandatory capability.
void check_daemon_capabilities(const Connection& connection, const DaemonStatus& status);

// query + check, errors unchanged; returns the daemon's version text.
asio::awaitable<std::string> validate_daemon_transport(Connection& connection);

}  // namespace kov::client
