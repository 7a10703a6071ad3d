/*
 * Closes an owned descriptor in two ways: close() reports a failure, reset() ignores it.
 */
#include "common/owned_fd.h"

#include <unistd.h>

#include <cerrno>

#include "common/os_error.h"

namespace kov::common {

void OwnedFd::close() {
  // The member becomes -1 before the system call, so a throw leaves nothing for the destructor to
  // close a second time.
  const int fd = release();
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) throw os_error(errno);
}

void OwnedFd::reset() {
  const int fd = release();
  if (fd >= 0) ::close(fd);
}

}  // namespace kov::common
