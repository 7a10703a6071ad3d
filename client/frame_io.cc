/*
 * Moves whole frames over a DaemonStream whose reads and writes may stop short. Both directions
 * loop until the requested count is reached and treat a count of zero as an error, since repeating
 * such a call could spin forever. A frame is read in two steps: the 4-byte prefix gives the body
 * length, and after that length is checked a body of exactly that size is read.
 */
#include "client/frame_io.h"

#include <array>

#include "client/io_error.h"
#include "common/error.h"
#include "protocol/frame.h"

namespace kov::client {
namespace {

// Fills `buf` completely; throws early_eof() when the stream ends first.
asio::awaitable<void> read_exact(DaemonStream& stream, std::span<uint8_t> buf) {
  size_t done = 0;
  while (done < buf.size()) {
    size_t n = co_await stream.read(buf.subspan(done));
    if (n == 0) throw early_eof();
    done += n;
  }
}

asio::awaitable<void> read_exact_under(DaemonStream& stream, std::span<uint8_t> buf,
                                       std::string_view context) {
  try {
    co_await read_exact(stream, buf);
  } catch (common::Error& e) {
    e.context(std::string(context));
    // Rethrows the caught object itself, so a derived error type survives with the added context.
    throw;
  }
}

}  // namespace

asio::awaitable<void> write_all(DaemonStream& stream, std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t done = 0;
  try {
    while (done < bytes.size()) {
      size_t n = co_await stream.write(ByteSpan(data + done, bytes.size() - done));
      if (n == 0) throw common::Error("failed to write whole buffer");
      done += n;
    }
  } catch (common::Error& e) {
    e.context(std::string(protocol::kWriteToSocket));
    throw;
  }
}

asio::awaitable<std::string> read_frame_body(DaemonStream& stream) {
  std::array<uint8_t, 4> prefix{};
  co_await read_exact_under(stream, prefix, protocol::kReadLengthPrefix);
  const uint32_t length = protocol::decode_length_prefix(prefix);
  protocol::check_frame_length(length);
  // With a length of 0 the string is empty and read_exact returns without touching the stream.
  std::string body(length, '\0');
  co_await read_exact_under(stream,
                            std::span<uint8_t>(reinterpret_cast<uint8_t*>(body.data()), length),
                            protocol::kReadMessageBody);
  co_return body;
}

}  // namespace kov::client
