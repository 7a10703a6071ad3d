#pragma once
// Reaching the daemon of a transport target, the one place that tells a local target from an ssh
// one: the local daemon through its socket (started when none answers, then its version
// checked), a remote one through ssh and its gateway (its version compared). kov-client and
// kov-tui make their first connection here, and kov-tui's connectors every later one.

#include <asio/awaitable.hpp>
#include <optional>

#include "client/config/environment.h"
#include "client/config/transport_resolution.h"
#include "client/link/connection.h"

namespace kov::client {

// What reaching does besides connecting.
enum class Reach {
  // A program's first connection: a local daemon that does not answer is started, and the
  // local version check runs (it may restart the daemon); a remote daemon's version is compared
  // and a mismatch warned about on standard error.
  StartAndCheck,
  // A connection again to a target reached before: connect, handshake and validate only. No
  // daemon is started, no version is checked and nothing is printed.
  ConnectOnly,
};

// The transport of the active profile: the client settings, with KOV_SOCKET over the local
// socket.
ResolvedTransport active_transport(const Environment& env);

// A validated connection to the target's daemon. With StartAndCheck, none when the local daemon
// cannot be reached or fails its check (the reason is on standard error); every other failure
// is an error, and with ConnectOnly every failure is. `env` is read only by StartAndCheck.
asio::awaitable<std::optional<Connection>> reach_daemon(const ResolvedTransport& transport,
                                                        const Environment& env, Reach reach);

// The connection of a kov-client command: the active transport reached with StartAndCheck,
// where a local daemon that cannot be reached is the error "kovd is not available at {}".
asio::awaitable<Connection> reach_active_daemon(const Environment& env);

}  // namespace kov::client
