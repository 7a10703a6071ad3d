#pragma once
// The reconnect task: for the rest of the program it reads every message of the current daemon
// connection and passes it on, connects again a fixed delay after a loss or a failed attempt
// (for ever, no backoff), and switches at once to the target of a connector sent on its command
// channel. What happens reaches the program as ClientEvents.
//
// Reports: a lost connection sends Disconnected; a new one Connected with its handle; a failed
// attempt ConnectFailed, but in a run of failed retries only the first (a failed switch is
// always reported). A start-up connection handed in is served without an event.
//
// While the event channel is full the task waits for room and reads nothing meanwhile, so a
// bounded channel holds the daemon back through the socket instead of queueing without end.

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <optional>

#include "client/link/connection.h"
#include "client/live/client_event.h"
#include "client/live/connector.h"
#include "client/live/shared_connection.h"
#include "common/chan.h"
#include "common/error.h"

namespace kov::client {

inline constexpr std::chrono::seconds kRetryDelay{3};
inline constexpr std::size_t kReconnectCommandCapacity = 8;

// Ends when the command channel is finished (every sender gone), or when an event cannot be
// sent (the receiver is gone). Without `initial_reader` the first attempt comes one
// `retry_delay` after start. A command that arrives during an attempt is taken after it.
asio::awaitable<void> reconnect_loop(std::chrono::steady_clock::duration retry_delay,
                                     Connector connector, common::Sender<ClientEvent> events,
                                     common::Receiver<Connector> commands,
                                     std::optional<ConnectionReader> initial_reader);

// One attempt through the connector.
asio::awaitable<Connection> await_connect(const Connector& connector);

// Sends ConnectFailed with the error's one-line text, waiting for room; true when the event
// could not be sent (the receiver is gone).
asio::awaitable<bool> report_connect_failed(const common::Sender<ClientEvent>& events,
                                            const common::Error& error);

}  // namespace kov::client
