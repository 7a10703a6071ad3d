#pragma once
// The producers of the application-event channel, started together at the run loop's set-up: the
// terminal-input thread "tui-events", the one-second tick, the reconnect task and the forwarder
// that turns its ClientEvents into AppEvents.
//
// Terminal input never waits behind more than a bounded amount of daemon output, and however
// fast a job prints, memory stays flat: at most kForwardedEventBudget daemon messages and
// connection changes wait in the application-event channel (the forwarder waits for the run loop
// to take one before it sends another), at most kClientEventCapacity between the reconnect task
// and the forwarder; with both full the reconnect task stops reading and the socket holds the
// daemon back. Keys, pastes, resizes, clicks, ticks and injected keys are never held back.

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <cstddef>
#include <memory>
#include <optional>

#include "client/live/client_event.h"
#include "client/live/connector.h"
#include "client/live/shared_connection.h"
#include "common/chan.h"
#include "tui/app/app_event.h"

namespace kov::tui {

inline constexpr std::size_t kForwardedEventBudget = 8;
inline constexpr std::size_t kClientEventCapacity = 4;

// A free place in the application-event channel for one forwarded event.
struct ForwardSlot {};

// The run loop's side of the application-event channel: taking a forwarded event (a daemon
// message or a connection change) frees its place for the forwarder.
class AppEventReceiver {
 public:
  AppEventReceiver(common::Receiver<AppEvent> events, common::Sender<ForwardSlot> slots)
      : events_(std::move(events)), slots_(std::move(slots)) {}

  // Blocks until an event arrives; none once every sender is gone and nothing is left.
  std::optional<AppEvent> recv() { return freed(events_.recv()); }
  // The next event when one is waiting; never waits.
  std::optional<AppEvent> try_recv() { return freed(events_.try_recv()); }

 private:
  std::optional<AppEvent> freed(std::optional<AppEvent> event);

  common::Receiver<AppEvent> events_;
  common::Sender<ForwardSlot> slots_;
};

struct EventSources {
  AppEventReceiver events;                      // read by the run loop only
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

// True for the variants only the forwarder sends.
bool is_forwarded(const AppEvent& event);

// Forwards until the reconnect task has gone or the application-event channel has closed. Each
// event sent takes one slot from `slots` first, waiting for one when none is free.
asio::awaitable<void> forward_client_events(common::Receiver<client::ClientEvent> events,
                                            common::Sender<AppEvent> sender,
                                            common::Receiver<ForwardSlot> slots);

// The slots of a budget of `size` forwarded events, all free.
common::Chan<ForwardSlot> forward_slots(std::size_t size);

}  // namespace kov::tui
