#pragma once
// Daemon stream over a Unix stream socket, and connecting one (file-system or abstract name).

#include <asio/any_io_executor.hpp>
#include <asio/local/stream_protocol.hpp>
#include <memory>
#include <string>

#include "client/link/daemon_stream.h"

namespace kov::client {

class UnixStream final : public DaemonStream {
 public:
  explicit UnixStream(asio::local::stream_protocol::socket socket);

  asio::awaitable<size_t> read(std::span<uint8_t> buf) override;
  asio::awaitable<size_t> write(ByteSpan buf) override;
  asio::awaitable<void> flush() override;
  asio::awaitable<void> shutdown() override;
  asio::awaitable<size_t> write_buffers(std::span<const ByteSpan> bufs) override;
  bool writes_buffers_natively() const override { return true; }

  asio::local::stream_protocol::socket& socket() { return socket_; }

 private:
  asio::local::stream_protocol::socket socket_;
};

// Opens a close-on-exec Unix stream socket to `path` (a leading zero byte names an abstract
// socket). Failures read "connect to {path}" around the cause.
asio::awaitable<std::unique_ptr<UnixStream>> open_unix_stream(const std::string& path);

// Refuses a daemon that runs as neither our user nor root: the first thing we send it is our
// whole environment. This check, not the mode of the socket's directory, is what makes a local
// daemon trusted.
void check_daemon_peer(UnixStream& stream, const std::string& path);

// The socket address for `path`; throws the invalid-input error for names over 107 bytes or
// a zero byte inside a file-system path.
asio::local::stream_protocol::endpoint unix_endpoint(const std::string& path);

}  // namespace kov::client
