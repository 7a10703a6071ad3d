/*
 * Moves bytes between the client and an ssh child over the child's pipes. A read or write makes
 * one transfer, which may be shorter than the buffer, and returns its size, so a caller that needs
 * all of it must loop. End of file comes back as 0, while other errors are thrown through
 * stream_error.
 */
#include "client/ssh/ssh_stream.h"

#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/use_awaitable.hpp>

#include "client/link/io_error.h"
#include "common/use_tuple.h"

namespace kov::client {
namespace {

using common::use_tuple;

}  // namespace

SshStream::SshStream(common::Child child, asio::posix::stream_descriptor child_stdin,
                     asio::posix::stream_descriptor child_stdout)
    : child_(std::move(child)), stdin_(std::move(child_stdin)), stdout_(std::move(child_stdout)) {}

SshStream::~SshStream() {
  child_.kill_and_reap();
  std::error_code ignored;
  stdin_.close(ignored);
  stdout_.close(ignored);
}

asio::awaitable<size_t> SshStream::read(std::span<uint8_t> buf) {
  auto [ec, n] = co_await stdout_.async_read_some(asio::buffer(buf.data(), buf.size()), use_tuple);
  if (ec == asio::error::eof) co_return 0;
  if (ec) throw stream_error(ec);
  co_return n;
}

asio::awaitable<size_t> SshStream::write(ByteSpan buf) {
  auto [ec, n] = co_await stdin_.async_write_some(asio::buffer(buf.data(), buf.size()), use_tuple);
  if (ec) throw stream_error(ec);
  co_return n;
}

asio::awaitable<void> SshStream::flush() {
  co_return;
}

asio::awaitable<void> SshStream::shutdown() {
  co_return;
}

asio::awaitable<size_t> SshStream::write_buffers(std::span<const ByteSpan> bufs) {
  for (const ByteSpan& buf : bufs) {
    // For buffers of 0, 5 and 3 bytes, only the 5 are offered, and the result is at most 5.
    if (!buf.empty()) co_return co_await write(buf);
  }
  co_return 0;
}

}  // namespace kov::client
