#pragma once
// Reaching the local daemon, starting it first when nobody answers on its socket.

#include <asio/awaitable.hpp>
#include <chrono>
#include <optional>
#include <string>

#include "client/config/environment.h"
#include "client/link/connection.h"

namespace kov::client {

// After a successful `start`: at most this many probes, the first after the first delay, each
// further delay doubled (100, 200, 400, 800, 1600 ms).
inline constexpr int kStartProbeCount = 5;
inline constexpr std::chrono::milliseconds kFirstStartProbeDelay{100};

// A handshaken and validated connection to the daemon at `socket_path`; when the socket does
// not answer, runs `start --socket {path}` with the daemon executable candidates and probes
// until the daemon answers. None (offline) when no candidate could start it, with the reason on
// standard error, or when it did not answer in time. Never fails.
asio::awaitable<std::optional<Connection>> ensure_local_daemon(const std::string& socket_path,
                                                               const Environment& env);

}  // namespace kov::client
