#pragma once
// Reading frames from a daemon stream through one reusable buffer: a read takes whatever the
// stream has (several frames at once when the daemon is ahead), and a body is handed out in
// place, so a long stream of output frames costs no allocation per frame. The buffer starts
// small and grows (never zero-filled) with the frames it meets: a short exchange touches only a
// few pages, a stream of large frames reads in large pieces.

#include <asio/awaitable.hpp>
#include <cstddef>
#include <memory>
#include <string_view>

#include "client/link/daemon_stream.h"

namespace kov::client {

class FrameReader {
 public:
  FrameReader();

  // The next frame body, valid until the next call. Failures: "read length prefix" / "read
  // message body" over the I/O error or "early eof" (Disconnected), and "message too large: ..."
  // before the body is read.
  asio::awaitable<std::string_view> next_body(DaemonStream& stream);

  static constexpr size_t kInitialCapacity = 16 * 1024;
  // Once frames this large are met, reads take at least this much room.
  static constexpr size_t kLargeReadCapacity = 1024 * 1024;

 private:
  // Reads until at least `count` unread bytes are held; context names the part being read.
  asio::awaitable<void> fill(DaemonStream& stream, size_t count, std::string_view context);

  // Makes room for at least `capacity` bytes, keeping the unread ones (moved to the front).
  void grow(size_t capacity);

  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  size_t begin_ = 0;  // first unread byte
  size_t end_ = 0;    // one past the last byte read
};

}  // namespace kov::client
