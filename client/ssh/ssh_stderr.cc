/*
 * Keeps the tail of an ssh child's error output in a locked buffer. collect_ssh_stderr owns the
 * pipe and a share of the buffer, so the buffer lives at least as long as the task.
 * captured_ssh_stderr cleans up a copy, outside the lock.
 */
#include "client/ssh/ssh_stderr.h"

#include <fmt/format.h>

#include <array>
#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>

#include "client/link/io_error.h"
#include "common/logging.h"
#include "common/utf8.h"
#include "common/white_space.h"

namespace kov::client {

void SshStderrBuffer::append(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  bytes_.append(bytes);
  trim_locked();
}

void SshStderrBuffer::append_line(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (!bytes_.empty()) {
    bytes_.push_back('\n');
    trim_locked();
  }
  bytes_.append(text);
  trim_locked();
}

std::string SshStderrBuffer::snapshot() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

void SshStderrBuffer::trim_locked() {
  // The caller must hold mutex_. The oldest bytes go first: of 65546 bytes the first 10 are
  // erased. The cut may split a UTF-8 sequence, which captured_ssh_stderr later replaces.
  if (bytes_.size() > kSshStderrCapacity) bytes_.erase(0, bytes_.size() - kSshStderrCapacity);
}

asio::awaitable<void> collect_ssh_stderr(asio::posix::stream_descriptor pipe,
                                         std::shared_ptr<SshStderrBuffer> buffer) {
  std::array<char, kSshStderrReadSize> chunk;
  for (;;) {
    auto [ec, n] = co_await pipe.async_read_some(asio::buffer(chunk),
                                                 asio::experimental::as_tuple(asio::use_awaitable));
    // End of stream is the normal end, so nothing is logged or noted.
    if (ec == asio::error::eof) co_return;
    if (ec) {
      const std::string error = io_error(ec).message();
      common::log_event(common::LogLevel::Warn, "ssh_transport", "failed to read ssh stderr",
                        {{"error", error}});
      // Noted in the buffer as well, so that the diagnosis has this text even when the child wrote
      // nothing.
      buffer->append_line(fmt::format("failed to read ssh stderr: {}", error));
      co_return;
    }
    if (n == 0) co_return;
    buffer->append(std::string_view(chunk.data(), n));
  }
}

std::string captured_ssh_stderr(const SshStderrBuffer& buffer) {
  const std::string text = common::to_utf8_lossy(buffer.snapshot());
  return std::string(common::trim_white_space(text));
}

}  // namespace kov::client
