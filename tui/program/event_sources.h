#pragma once
// The producers of the application-event channel, started together at the run loop's set-up: the
// terminal-input thread "tui-events", the one-second tick, the reconnect task and the forwarder
// that turns its ClientEvents into AppEvents.

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <memory>
#include <optional>

#include "client/live/client_event.h"
#include "client/live/connector.h"
#include "client/live/shared_connection.h"
#include "common/chan.h"
#include "tui/app/app_event.h"

namespace kov::tui {

struct EventSources {
  common::Receiver<AppEvent> events;            // read by the run loop only
  common::Sender<client::Connector> reconnect;  // for the App (capacity 8)
  common::Sender<AppEvent> sender;              // the run loop's own sending side
};

// Starts the input thread on `input_fd` and the tasks on `runtime`; `reader` is the reading side
// of the connection made at start-up, if any. Throws the operating system's error when the input
// thread cannot be started (nothing else is started then).
EventSources spawn_event_sources(asio::io_context& runtime, int input_fd,
                                 std::optional<client::ConnectionReader> reader,
                                 client::Connector connector);

// Daemon messages and connection changes as AppEvents; requests from the daemon are dropped.
std::optional<AppEvent> app_event_from_client(client::ClientEvent event);

// Forwards until the reconnect task has gone or the application-event channel has closed.
asio::awaitable<void> forward_client_events(common::Receiver<client::ClientEvent> events,
                                            common::Sender<AppEvent> sender);

}  // namespace kov::tui
