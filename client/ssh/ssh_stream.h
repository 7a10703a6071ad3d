#pragma once
// The daemon stream of an ssh connection: the ssh child's standard input and output. Dropping it
// kills and reaps the child, then closes the pipes; the error collector ends by itself once the
// child's error pipe closes.

#include <asio/posix/stream_descriptor.hpp>

#include "client/link/daemon_stream.h"
#include "common/process.h"

namespace kov::client {

class SshStream final : public DaemonStream {
 public:
  SshStream(common::Child child, asio::posix::stream_descriptor child_stdin,
            asio::posix::stream_descriptor child_stdout);
  ~SshStream() override;
  SshStream(const SshStream&) = delete;
  SshStream& operator=(const SshStream&) = delete;

  asio::awaitable<size_t> read(std::span<uint8_t> buf) override;
  asio::awaitable<size_t> write(ByteSpan buf) override;
  // Pipes keep nothing back and cannot be half-closed here: both complete at once.
  asio::awaitable<void> flush() override;
  asio::awaitable<void> shutdown() override;
  // Writes (part of) the first non-empty buffer only.
  asio::awaitable<size_t> write_buffers(std::span<const ByteSpan> bufs) override;
  bool writes_buffers_natively() const override { return false; }

 private:
  common::Child child_;
  asio::posix::stream_descriptor stdin_;
  asio::posix::stream_descriptor stdout_;
};

}  // namespace kov::client
