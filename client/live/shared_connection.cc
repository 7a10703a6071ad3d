/*
 * Splits one connection into a reading and a writing half that own its stream together, and
 * decodes what arrives on the reading half into messages.
 */
#include "client/live/shared_connection.h"

#include <string_view>
#include <utility>

#include "common/error.h"
#include "protocol/frame.h"

namespace kov::client {

SharedConnection new_shared_connection(Connection connection) {
  // Shared ownership keeps the stream alive for whichever half is dropped last.
  std::shared_ptr<DaemonStream> stream(std::move(connection.stream));
  return SharedConnection{
      .reader = ConnectionReader{.stream = stream, .frames = std::move(connection.reader)},
      .writer = ConnectionWriter{
          .stream = stream,
          .capabilities = std::make_shared<const CapabilitySet>(std::move(connection.capabilities)),
          .next_request_id = connection.next_request_id}};
}

asio::awaitable<protocol::Message> read_next_message(ConnectionReader& reader) {
  // body is only a view, so it is decoded here at once and not kept past this call.
  const std::string_view body = co_await reader.frames.next_body(*reader.stream);
  co_return common::with_context(std::string(protocol::kDeserializeMessage),
                                 [&] { return protocol::deserialize_message(body); });
}

}  // namespace kov::client
