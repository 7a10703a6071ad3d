#pragma once
// Writing whole frames on a daemon stream (reading them: FrameReader).

#include <asio/awaitable.hpp>
#include <string>
#include <string_view>

#include "client/link/daemon_stream.h"

namespace kov::client {

// Writes every byte, calling the stream's write until done. Failures: "write to socket" around
// the I/O error (a write of zero bytes is an error too), as Disconnected.
asio::awaitable<void> write_all(DaemonStream& stream, std::string_view bytes);

}  // namespace kov::client
