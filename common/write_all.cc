/*
 * Writes two buffers in order by calling writev until both views are empty, cutting off the front
 * of each what the descriptor took.
 */
#include "common/write_all.h"

#include <poll.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>

#include "common/os_error.h"

namespace kov::common {

void write_all(int fd, std::string_view first, std::string_view second) {
  while (!first.empty() || !second.empty()) {
    iovec pieces[2] = {{const_cast<char*>(first.data()), first.size()},
                       {const_cast<char*>(second.data()), second.size()}};
    const bool skip_first = first.empty();
    const ssize_t n = ::writev(fd, skip_first ? pieces + 1 : pieces, skip_first ? 1 : 2);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd, POLLOUT, 0};
        // An interrupted poll also goes back to writev; any other poll failure falls through and
        // is thrown with poll's own errno.
        if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      }
      throw os_error(errno);
    }
    if (n == 0) throw os_error(EIO);
    const size_t done = static_cast<size_t>(n);
    // With pieces of 10 and 5 bytes, a write of 12 removes all of the first and 2 of the second.
    const size_t from_first = std::min(done, first.size());
    first.remove_prefix(from_first);
    second.remove_prefix(done - from_first);
  }
}

}  // namespace kov::common
