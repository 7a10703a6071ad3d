#pragma once
// The application's handle on one connection's writer queue, and queuing a request through it
// without ever waiting. Copies are cheap and act on the same connection; when the last copy is
// dropped the writer task writes what is still queued and ends.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "client/live/shared_connection.h"
#include "common/chan.h"
#include "protocol/request_payload.h"

namespace kov::client {

inline constexpr std::size_t kWriterQueueCapacity = 64;

struct QueuedRequest {
  protocol::RequestPayload payload;
  std::uint32_t id = 0;
};

struct ConnectionHandle {
  common::Sender<QueuedRequest> queue;
  // The next request id, shared by every copy (continues the connection's own numbering).
  std::shared_ptr<std::atomic<std::uint32_t>> next_request_id;
  std::shared_ptr<const CapabilitySet> capabilities;
};

// Why a request was not queued.
struct EnqueueError {
  enum Kind { QueueFull, WriterClosed, MissingCapability, TooLarge };
  Kind kind = QueueFull;
  std::string capability;       // for MissingCapability
  std::uint64_t body_size = 0;  // for TooLarge: the frame body it would have had

  bool operator==(const EnqueueError&) const = default;
};

// "writer queue is full", "writer task is closed", the capability gate's refusal message, or
// "message too large: {} bytes (max 16777216)".
std::string enqueue_error_text(const EnqueueError& error);

// The request's id, or why it was not queued.
using EnqueueResult = std::variant<std::uint32_t, EnqueueError>;

// Gate (a refused request uses no id), then the next id (after 4294967295 comes 1), then the
// size: a request whose frame body would be above the frame limit is refused here, so that it
// never reaches the writer task (which would end on it and take the connection's writing with
// it); then the queue without waiting. A request refused for its size, or by a full or closed
// queue, is dropped and its id stays used. Safe from any thread.
EnqueueResult enqueue_request(const ConnectionHandle& handle, protocol::RequestPayload payload);

}  // namespace kov::client
