/*
 * Turns a request payload into a numbered entry on the writer queue, or into an EnqueueError that
 * enqueue_error_text puts into words. enqueue_request passes the capability gate, claims an id
 * from the counter all handle copies share, measures the encoded body and then tries the queue
 * once.
 */
#include "client/live/connection_handle.h"

#include <utility>

#include "client/link/capability_gate.h"
#include "client/link/connection.h"
#include "protocol/envelope.h"
#include "protocol/frame.h"
#include "protocol/message.h"

namespace kov::client {

std::string enqueue_error_text(const EnqueueError& error) {
  switch (error.kind) {
    case EnqueueError::QueueFull:
      return "writer queue is full";
    case EnqueueError::WriterClosed:
      return "writer task is closed";
    case EnqueueError::MissingCapability:
      return missing_capability_message(error.capability);
    case EnqueueError::TooLarge:
      return protocol::message_too_large(error.body_size);
  }
  return {};
}

EnqueueResult enqueue_request(const ConnectionHandle& handle, protocol::RequestPayload payload) {
  // Without a capability set the gate is skipped.
  if (*handle.capabilities) {
    if (auto needed = required_capability(payload);
        needed && !(*handle.capabilities)->count(std::string(*needed))) {
      return EnqueueError{EnqueueError::MissingCapability, std::string(*needed)};
    }
  }
  std::uint32_t id = handle.next_request_id->load();
  // A failed exchange reloads id, so concurrent callers get different ids: with the counter at 7,
  // one takes 7 and the other retries with 8.
  while (!handle.next_request_id->compare_exchange_weak(id, following_request_id(id))) {
  }
  // The body exactly as the writer task will encode it (the id is part of it).
  protocol::Message message{protocol::Request{id, std::nullopt, std::move(payload)}};
  const std::size_t body_size = protocol::serialize_message(message).size();
  // A body of exactly the limit still passes.
  if (body_size > protocol::MAX_MESSAGE_BYTES) {
    return EnqueueError{EnqueueError::TooLarge, {}, body_size};
  }
  // Measuring moved the payload into message; it has to come back before it can be queued.
  payload = std::move(std::get<protocol::Request>(message).payload);
  if (auto unsent = handle.queue.try_send(QueuedRequest{std::move(payload), id})) {
    return EnqueueError{unsent->reason == common::SendError::Full ? EnqueueError::QueueFull
                                                                  : EnqueueError::WriterClosed};
  }
  return id;
}

}  // namespace kov::client
