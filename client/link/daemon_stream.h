#pragma once
// The duplex byte stream under a daemon connection: a Unix socket or an ssh child's pipes.

#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kov::client {

using ByteSpan = std::span<const uint8_t>;

class DaemonStream {
 public:
  virtual ~DaemonStream() = default;

  // Reads up to buf.size() bytes; 0 means the stream ended. Reads and writes throw Disconnected
  // on failure.
  virtual asio::awaitable<size_t> read(std::span<uint8_t> buf) = 0;
  // Writes some prefix of buf and returns its length.
  virtual asio::awaitable<size_t> write(ByteSpan buf) = 0;
  virtual asio::awaitable<void> flush() = 0;
  // Closes the write direction.
  virtual asio::awaitable<void> shutdown() = 0;
  // Gather write; returns the number of bytes written across the buffers.
  virtual asio::awaitable<size_t> write_buffers(std::span<const ByteSpan> bufs) = 0;
  virtual bool writes_buffers_natively() const = 0;
};

}  // namespace kov::client
