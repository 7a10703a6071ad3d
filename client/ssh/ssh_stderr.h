#pragma once
// What an ssh child writes to its standard error, kept for the diagnosis of a failed
// connection: the last 64 KiB, collected by a background task.

#include <asio/awaitable.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kov::client {

inline constexpr size_t kSshStderrCapacity = 65536;
inline constexpr size_t kSshStderrReadSize = 1024;

// Shared by the collector (writer) and the diagnosis (reader); the lock is held for one append
// or one copy only.
class SshStderrBuffer {
 public:
  // Appends, then keeps only the last kSshStderrCapacity bytes.
  void append(std::string_view bytes);
  // Appends a line of its own: a line feed first unless the buffer is empty.
  void append_line(std::string_view text);
  std::string snapshot() const;

 private:
  void trim_locked();

  mutable std::mutex mutex_;
  std::string bytes_;
};

// Task body: reads the pipe in chunks of kSshStderrReadSize into the buffer until end of
// stream. A read error is logged as a warning, noted in the buffer and ends the task.
asio::awaitable<void> collect_ssh_stderr(asio::posix::stream_descriptor pipe,
                                         std::shared_ptr<SshStderrBuffer> buffer);

// The buffer as text (invalid UTF-8 replaced by U+FFFD), without white space at either end.
std::string captured_ssh_stderr(const SshStderrBuffer& buffer);

}  // namespace kov::client
