#pragma once
// Where a script's output goes: standard output line-buffered (a line is written once it is
// complete, the rest of a chunk waits for its line end, a flush, or a full buffer), standard
// error unbuffered. Chunks are written from their own memory; only an unfinished line is copied.

#include <cstddef>
#include <string>
#include <string_view>

#include "protocol/event_payload.h"

namespace kov::client {

class ScriptOutput {
 public:
  // Writes to the given descriptors, which stay open and owned by the caller.
  ScriptOutput(int stdout_fd, int stderr_fd);
  ScriptOutput(const ScriptOutput&) = delete;
  ScriptOutput& operator=(const ScriptOutput&) = delete;

  // Writes `bytes` to the stream's descriptor; throws the OS error under "write standard
  // output" or "write standard error" when writing fails.
  void write(protocol::OutputStream stream, std::string_view bytes);
  // Writes what standard output still holds; throws the OS error under "write standard output"
  // when writing fails.
  void flush();

  // Bytes of standard output held back until their line ends.
  static constexpr size_t kBufferCapacity = 64 * 1024;

 private:
  void write_stdout(std::string_view bytes);
  // Writes the pending bytes, then `more`; nothing stays pending, even when writing fails.
  void write_pending_and(std::string_view more);

  int stdout_fd_;
  int stderr_fd_;
  std::string pending_;  // standard output not written yet
};

}  // namespace kov::client
