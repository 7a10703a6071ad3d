/*
 * Carries requests and responses over one Connection. send_request checks the payload against the
 * announced capabilities, numbers it and writes it as one frame; await_response then reads
 * messages until the reply with that number arrives, and expect_session_info narrows the reply to
 * a SessionInfo or an error. Ids and the read buffer live in the Connection, so requests have to
 * be answered one at a time: a reply to another id ends the wait with an error.
 */
#include "client/link/connection.h"

#include <fmt/format.h>

#include "client/link/capability_gate.h"
#include "client/link/frame_writer.h"
#include "common/error.h"
#include "common/visible_text.h"

namespace kov::client {

std::uint32_t following_request_id(std::uint32_t id) {
  return id == 0xFFFFFFFFu ? 1 : id + 1;
}

asio::awaitable<std::uint32_t> send_request(Connection& connection,
                                            const protocol::RequestPayload& payload) {
  // Capabilities are absent until the first Pong is accepted, which lets the Handshake and the
  // Ping itself go out ungated. A refusal here uses up no id and writes nothing.
  if (connection.capabilities) {
    if (auto needed = required_capability(payload);
        needed && !connection.capabilities->count(std::string(*needed))) {
      throw common::Error(missing_capability_message(*needed));
    }
  }
  const std::uint32_t id = connection.next_request_id;
  // Advanced before the write, so an id is not reused even when encoding or writing fails.
  connection.next_request_id = following_request_id(id);
  protocol::Message message{protocol::Request{id, std::nullopt, payload}};
  const std::string frame = protocol::encode_message_frame(message);
  co_await write_all(*connection.stream, frame);
  co_return id;
}

asio::awaitable<protocol::Message> read_message(Connection& connection) {
  // The body is a view into the reader's buffer and lasts only until the next next_body call, so
  // it is decoded here before anything else is read.
  const std::string_view body = co_await connection.reader.next_body(*connection.stream);
  co_return common::with_context(std::string(protocol::kDeserializeMessage),
                                 [&] { return protocol::deserialize_message(body); });
}

asio::awaitable<protocol::ResponsePayload> await_response(Connection& connection,
                                                          std::uint32_t id) {
  for (;;) {
    protocol::Message message = co_await read_message(connection);
    // An event that arrives while a response is awaited is dropped, not queued for a later reader.
    if (std::holds_alternative<protocol::Event>(message)) continue;
    if (std::holds_alternative<protocol::Request>(message))
      throw common::Error("daemon sent an unexpected request message");
    auto& response = std::get<protocol::Response>(message);
    // When waiting for 7, a response to 6 throws. That message has already been taken from the
    // stream, so a later await_response for 6 will not find it.
    if (response.id != id) {
      throw common::Error(fmt::format(
          "received response for request {} while waiting for request {}", response.id, id));
    }
    co_return std::move(response.payload);
  }
}

common::Error daemon_error(std::string_view operation, const protocol::ResponseError& error) {
  return common::Error(fmt::format("daemon error while {} [{}]: {}", operation,
                                   common::visible_text(error.code),
                                   common::visible_text(error.message)));
}

common::Error unexpected_response(std::string_view operation,
                                  const protocol::ResponsePayload& payload) {
  return common::Error(fmt::format("unexpected response while {}: {}", operation,
                                   protocol::debug_response_payload(payload)));
}

asio::awaitable<protocol::SessionInfo> expect_session_info(Connection& connection, std::uint32_t id,
                                                           std::string_view operation) {
  protocol::ResponsePayload payload = co_await await_response(connection, id);
  if (const auto* err = std::get_if<protocol::ResponseError>(&payload))
    throw daemon_error(operation, *err);
  auto& ok = std::get<protocol::OkPayload>(payload);
  // The info is moved out of the local payload; when the kind does not match, the payload is still
  // intact for the debug text below.
  if (auto* info = std::get_if<protocol::SessionInfo>(&ok)) co_return std::move(*info);
  throw unexpected_response(operation, payload);
}

}  // namespace kov::client
