/*
 * Sends a buffer over a DaemonStream in as many writes as it takes; a failure midway may leave
 * part of a frame on the wire.
 */
#include "client/link/frame_writer.h"

#include "client/link/disconnected.h"
#include "common/error.h"
#include "protocol/frame.h"

namespace kov::client {

asio::awaitable<void> write_all(DaemonStream& stream, std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t done = 0;
  try {
    while (done < bytes.size()) {
      size_t n = co_await stream.write(ByteSpan(data + done, bytes.size() - done));
      if (n == 0) throw Disconnected("failed to write whole buffer");
      done += n;
    }
  } catch (common::Error& e) {
    e.context(std::string(protocol::kWriteToSocket));
    // A plain rethrow keeps the dynamic type, so callers can still catch Disconnected.
    throw;
  }
}

}  // namespace kov::client
