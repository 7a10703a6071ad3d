#pragma once
// Reading and writing whole frames on a daemon stream.

#include <asio/awaitable.hpp>
#include <string>
#include <string_view>

#include "client/daemon_stream.h"

namespace kov::client {

// Writes every byte, calling the stream's write until done. Failures: "write to socket" around
// the I/O error (a write of zero bytes is an error too).
asio::awaitable<void> write_all(DaemonStream& stream, std::string_view bytes);

// Reads one frame body: "read length prefix" / "read message body" around the I/O error or
// "early eof"; a length above the limit is "message too large: ..." before anything is allocated.
asio::awaitable<std::string> read_frame_body(DaemonStream& stream);

}  // namespace kov::client
