/*
 * Performs the two opening exchanges on a new connection and judges the result. Each sends one
 * request and reads exactly one message, which must be the matching reply; unlike await_response,
 * even an event is refused here. query_daemon_capabilities stores the daemon's capabilities on the
 * connection, and check_daemon_capabilities reads them from there, so the query has to run first.
 * validate_daemon_transport does both in that order.
 */
#include "client/link/handshake.h"

#include <fmt/format.h>

#include "client/link/capability_gate.h"
#include "client/link/handshake_environment.h"
#include "client/link/process_session_id.h"
#include "common/error.h"

namespace kov::client {
namespace {

// The response payload of `message` when it answers `id`, else nullptr.
const protocol::OkPayload* ok_answer(const protocol::Message& message, std::uint32_t id) {
  // The result points into `message`, which must outlive it. A message that is not a response, a
  // response to another id and an error reply all give nullptr, so callers have a single failure
  // case.
  const auto* response = std::get_if<protocol::Response>(&message);
  if (!response || response->id != id) return nullptr;
  return std::get_if<protocol::OkPayload>(&response->payload);
}

}  // namespace

asio::awaitable<void> session_handshake(Connection& connection) {
  protocol::request::Handshake handshake;
  handshake.session_id = process_session_id();
  handshake.cwd = handshake_working_directory();
  handshake.env = handshake_environment();
  handshake.refresh = false;
  const protocol::RequestPayload request(std::move(handshake));
  // Nothing has set the capabilities on a new connection, so this request is not gated.
  const std::uint32_t id = co_await send_request(connection, request);
  protocol::Message message = co_await read_message(connection);
  const protocol::OkPayload* ok = ok_answer(message, id);
  if (!ok || !std::holds_alternative<protocol::ok::Ack>(*ok)) {
    throw common::Error(fmt::format("unexpected message while handshaking with daemon: {}",
                                    protocol::debug_message(message)));
  }
}

asio::awaitable<DaemonStatus> query_daemon_capabilities(Connection& connection) {
  const protocol::RequestPayload request(protocol::request::Ping{});
  const std::uint32_t id = co_await send_request(connection, request);
  protocol::Message message = co_await read_message(connection);
  const protocol::OkPayload* ok = ok_answer(message, id);
  const auto* pong = ok ? std::get_if<protocol::ok::Pong>(ok) : nullptr;
  if (!pong) {
    // The text shows the whole message, so an error reply from the daemon is visible in it too.
    throw common::Error(fmt::format("unexpected message while validating daemon transport: {}",
                                    protocol::debug_message(message)));
  }
  // Replaces any earlier set. From here on send_request gates each request on this connection, and
  // the set stays even if the check that follows throws.
  connection.capabilities.emplace(pong->capabilities.begin(), pong->capabilities.end());
  // The status takes what it needs out of the Pong, which lives inside `message` and ends with
  // this coroutine.
  co_return DaemonStatus{pong->version, pong->protocol_version, pong->ready};
}

void check_daemon_capabilities(const Connection& connection, const DaemonStatus& status) {
  if (!status.ready)
    throw common::Error("daemon startup is not ready; retry after restart handoff completes");
  // Only an older daemon is refused: with 2 required, version 1 throws while 2 and 3 pass.
  if (status.protocol_version < REQUIRED_PROTOCOL_VERSION) {
    throw common::Error(fmt::format(
        "daemon IPC protocol version {} is older than required {}; upgrade/restart kovd",
        status.protocol_version, REQUIRED_PROTOCOL_VERSION));
  }
  const std::string required(kCapabilitySessionHandshakeRequired);
  // A connection that was never queried has no set at all and fails in the same way as one whose
  // daemon left the capability out.
  if (!connection.capabilities || !connection.capabilities->count(required)) {
    throw common::Error(fmt::format(
        "daemon IPC protocol is missing required capability {}; upgrade/restart kovd", required));
  }
}

asio::awaitable<std::string> validate_daemon_transport(Connection& connection) {
  DaemonStatus status = co_await query_daemon_capabilities(connection);
  check_daemon_capabilities(connection, status);
  co_return status.version;
}

}  // namespace kov::client
