/*
 * Wires the producers to the run loop through channels. The reconnect task puts client events into
 * a small bounded channel; the forwarder converts them, takes a slot for each and sends them on,
 * while terminal input and ticks enter the application channel directly. AppEventReceiver closes
 * the circle by returning a slot for each forwarded event the run loop takes. With 8 events
 * queued, one more in the forwarder's hand and 4 behind it, the reconnect task has to wait.
 */
#include "tui/program/event_sources.h"

#include <pthread.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <system_error>
#include <thread>

#include "client/live/reconnect.h"
#include "common/os_error.h"
#include "tui/program/terminal_events.h"
#include "tui/program/tick.h"

namespace kov::tui {

// Moves the payloads out of the event instead of copying them. Each kind returned here must also
// be listed in is_forwarded().
std::optional<AppEvent> app_event_from_client(client::ClientEvent event) {
  if (auto* message = std::get_if<client::ClientEvent::Message>(&event.value)) {
    protocol::Message& daemon_message = message->message;
    if (auto* response = std::get_if<protocol::Response>(&daemon_message)) {
      return app_event::DaemonResponse{response->id, std::move(response->payload)};
    }
    if (auto* daemon_event = std::get_if<protocol::Event>(&daemon_message)) {
      return app_event::DaemonEvent{std::move(daemon_event->payload)};
    }
    return std::nullopt;  // a request from the daemon goes unanswered
  }
  if (std::holds_alternative<client::ClientEvent::Disconnected>(event.value)) {
    return app_event::Disconnected{};
  }
  if (auto* failed = std::get_if<client::ClientEvent::ConnectFailed>(&event.value)) {
    return app_event::ReconnectFailed{std::move(failed->text)};
  }
  return app_event::Reconnected{
      std::move(std::get<client::ClientEvent::Connected>(event.value).handle)};
}

// Decides which events give a slot back. A forwarded kind missing from this list would use up a
// slot for good, and after 8 of them the forwarder would wait forever.
bool is_forwarded(const AppEvent& event) {
  return std::holds_alternative<app_event::Disconnected>(event) ||
         std::holds_alternative<app_event::ReconnectFailed>(event) ||
         std::holds_alternative<app_event::Reconnected>(event) ||
         std::holds_alternative<app_event::DaemonResponse>(event) ||
         std::holds_alternative<app_event::DaemonEvent>(event);
}

std::optional<AppEvent> AppEventReceiver::freed(std::optional<AppEvent> event) {
  // A slot given back to a full budget (an event of these kinds that the forwarder did not send)
  // is refused, so the budget never grows.
  if (event && is_forwarded(*event)) (void)slots_.try_send(ForwardSlot{});
  return event;
}

asio::awaitable<void> forward_client_events(common::Receiver<client::ClientEvent> events,
                                            common::Sender<AppEvent> sender,
                                            common::Receiver<ForwardSlot> slots) {
  while (std::optional<client::ClientEvent> event = co_await events.async_recv()) {
    std::optional<AppEvent> app_event = app_event_from_client(std::move(*event));
    // Skipped before a slot is taken: an event that is never sent would never be received, and its
    // slot would not come back.
    if (!app_event) continue;
    if (!co_await slots.async_recv()) co_return;            // the run loop has gone
    // A true result means the send was refused. The application channel is unbounded, so it is
    // never refused for being full.
    if (sender.try_send(std::move(*app_event))) co_return;  // the run loop has gone
  }
}

common::Chan<ForwardSlot> forward_slots(std::size_t size) {
  common::Chan<ForwardSlot> slots = common::bounded_chan<ForwardSlot>(size);
  // The channel holds exactly `size` slots, so each of these sends fits and a later surplus one is
  // refused.
  for (std::size_t i = 0; i < size; ++i) (void)slots.sender.try_send(ForwardSlot{});
  return slots;
}

EventSources spawn_event_sources(asio::io_context& runtime, int input_fd,
                                 std::optional<client::ConnectionReader> reader,
                                 client::Connector connector) {
  common::Chan<AppEvent> app_events = common::unbounded_chan<AppEvent>();

  // The terminal-input thread, never joined: it ends with an input error, or once it finds the
  // application-event channel closed.
  auto input = std::make_unique<term::InputReader>(input_fd);
  // The thread comes first because it is the step whose failure is reported: when it throws, no
  // task has been spawned that would need stopping.
  try {
    // The thread owns the reader and its own sender, since it is detached and may outlive this
    // call. The lambda is mutable so that the sender can be moved out of it.
    std::thread thread([input = std::move(input), sender = app_events.sender]() mutable {
      read_terminal_events(*input, std::move(sender));
    });
    ::pthread_setname_np(thread.native_handle(), "tui-events");
    thread.detach();
  } catch (const std::system_error& error) {
    throw common::os_error(error.code().value());
  }

  common::Chan<client::ClientEvent> client_events =
      common::bounded_chan<client::ClientEvent>(kClientEventCapacity);
  common::Chan<ForwardSlot> slots = forward_slots(kForwardedEventBudget);
  common::Chan<client::Connector> commands =
      common::bounded_chan<client::Connector>(client::kReconnectCommandCapacity);
  // The reconnect task receives the only sender of client events made here and the receiving end
  // of the commands. When it ends, the forwarder sees its channel close and ends too.
  asio::co_spawn(runtime,
                 client::reconnect_loop(client::kRetryDelay, std::move(connector),
                                        std::move(client_events.sender),
                                        std::move(commands.receiver), std::move(reader)),
                 asio::detached);
  asio::co_spawn(runtime,
                 forward_client_events(std::move(client_events.receiver), app_events.sender,
                                       std::move(slots.receiver)),
                 asio::detached);
  asio::co_spawn(runtime, tick_loop(app_events.sender), asio::detached);
  // The slot sender goes with the event receiver, so dropping that receiver closes both channels
  // and releases a forwarder waiting on either. The struct also keeps a sender of application
  // events, so recv() does not report the end while that sender exists.
  return EventSources{AppEventReceiver(std::move(app_events.receiver), std::move(slots.sender)),
                      std::move(commands.sender), std::move(app_events.sender)};
}

}  // namespace kov::tui
