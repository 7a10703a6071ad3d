#pragma once
// One open daemon connection and the primitive exchanges on it: send a request (capability gate,
// request ids), read one message, wait for the response to one request.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "client/link/daemon_stream.h"
#include "client/link/frame_reader.h"
#include "protocol/message.h"

namespace kov::client {

struct Connection {
  // Set from the first accepted Pong; while absent no request is gated.
  std::optional<std::set<std::string>> capabilities;
  std::unique_ptr<DaemonStream> stream;
  std::uint32_t next_request_id = 1;
  // Every frame read from `stream` goes through this one buffer.
  FrameReader reader;

  explicit Connection(std::unique_ptr<DaemonStream> s) : stream(std::move(s)) {}
};

// The id after `id`: 4294967295 is followed by 1, so 0 never appears.
std::uint32_t following_request_id(std::uint32_t id);

// Gate, take the next id, encode and write one request frame. Returns the id.
asio::awaitable<std::uint32_t> send_request(Connection& connection,
                                            const protocol::RequestPayload& payload);

// Reads exactly one frame and decodes it ("deserialize message" around decode failures).
asio::awaitable<protocol::Message> read_message(Connection& connection);

// Reads until the response to `id`: events are skipped; a daemon request or a response to
// another id is an error.
asio::awaitable<protocol::ResponsePayload> await_response(Connection& connection, std::uint32_t id);

// Maps an `Err` reply to "daemon error while {operation} [{code}]: {message}" and any payload
// other than the expected one to "unexpected response while {operation}: {debug text}". The code
// and message are shown with their control characters escaped (common/visible_text.h).
common::Error daemon_error(std::string_view operation, const protocol::ResponseError& error);
common::Error unexpected_response(std::string_view operation,
                                  const protocol::ResponsePayload& payload);

// await_response, then the generic mapping for replies that carry one SessionInfo.
asio::awaitable<protocol::SessionInfo> expect_session_info(Connection& connection, std::uint32_t id,
                                                           std::string_view operation);

}  // namespace kov::client
