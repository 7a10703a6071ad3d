#include "client/commands/run_output.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/error.h"
#include "common/os_error.h"

namespace kov::client {
namespace {

// Writes both pieces completely, in one call when the descriptor takes them.
void write_fully(int fd, std::string_view first, std::string_view second = {}) {
  while (!first.empty() || !second.empty()) {
    iovec pieces[2] = {{const_cast<char*>(first.data()), first.size()},
                       {const_cast<char*>(second.data()), second.size()}};
    const int count = first.empty() ? 1 : 2;
    const ssize_t n = ::writev(fd, first.empty() ? pieces + 1 : pieces, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // A descriptor inherited in non-blocking mode: wait until it takes more.
        pollfd ready{fd, POLLOUT, 0};
        if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      }
      throw common::os_error(errno);
    }
    if (n == 0) throw common::os_error(EIO);
    size_t done = static_cast<size_t>(n);
    const size_t from_first = std::min(done, first.size());
    first.remove_prefix(from_first);
    second.remove_prefix(done - from_first);
  }
}

}  // namespace

ScriptOutput::ScriptOutput(int stdout_fd, int stderr_fd)
    : stdout_fd_(stdout_fd), stderr_fd_(stderr_fd) {}

void ScriptOutput::write(protocol::OutputStream stream, std::string_view bytes) {
  if (stream == protocol::OutputStream::Stderr) {
    common::with_context("write standard error", [&] { write_fully(stderr_fd_, bytes); });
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
    common::with_context("write standard output", [&] { write_fully(stdout_fd_, pending_, more); });
  } catch (...) {
    pending_.clear();
    throw;
  }
  pending_.clear();
}

}  // namespace kov::client
