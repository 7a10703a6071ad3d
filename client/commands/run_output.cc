/*
 * Splits each standard output chunk at its last line end: everything up to there goes out behind
 * the held bytes, and the tail joins pending_. Standard error bypasses pending_, so it can
 * overtake an unfinished line.
 */
#include "client/commands/run_output.h"

#include <cstring>

#include "common/error.h"
#include "common/write_all.h"

namespace kov::client {

ScriptOutput::ScriptOutput(int stdout_fd, int stderr_fd)
    : stdout_fd_(stdout_fd), stderr_fd_(stderr_fd) {}

void ScriptOutput::write(protocol::OutputStream stream, std::string_view bytes) {
  if (stream == protocol::OutputStream::Stderr) {
    common::with_context("write standard error", [&] { common::write_all(stderr_fd_, bytes); });
  } else {
    write_stdout(bytes);
  }
}

void ScriptOutput::write_stdout(std::string_view bytes) {
  // memrchr: a chunk without a line end is scanned at memory speed, not byte by byte.
  const void* line_end = bytes.empty() ? nullptr : ::memrchr(bytes.data(), '\n', bytes.size());
  if (line_end) {
    const size_t through = static_cast<const char*>(line_end) - bytes.data() + 1;
    write_pending_and(bytes.substr(0, through));
    bytes.remove_prefix(through);
  }
  // With 65,000 bytes pending, a 536-byte tail reaches 65,536 and is written at once, so pending_
  // stays below the capacity.
  if (pending_.size() + bytes.size() >= kBufferCapacity) {
    write_pending_and(bytes);
  } else {
    pending_.append(bytes);
  }
}

void ScriptOutput::flush() {
  if (!pending_.empty()) write_pending_and({});
}

void ScriptOutput::write_pending_and(std::string_view more) {
  try {
    common::with_context("write standard output",
                         [&] { common::write_all(stdout_fd_, pending_, more); });
  } catch (...) {
    // Some bytes may already be out; a flush after the failure must not repeat them.
    pending_.clear();
    throw;
  }
  pending_.clear();
}

}  // namespace kov::client
