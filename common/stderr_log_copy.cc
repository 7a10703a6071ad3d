/*
 * Copies log lines to a descriptor, choosing the way to write by the kind of file behind it.
 * copy() keeps the counts of written bytes and dropped lines, and write_now() tells it whether a
 * text went out whole. No lock is taken here, so threads sharing one object must take turns.
 */
#include "common/stderr_log_copy.h"

#include <errno.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "common/error.h"
#include "common/write_all.h"

namespace kov::common {

StderrLogCopy::StderrLogCopy(int fd, std::size_t max_bytes) : fd_(fd), max_bytes_(max_bytes) {}

void StderrLogCopy::copy(std::string_view line, const NoteLine& note_line) {
  if (ended_) return;
  std::string text;
  if (dropped_ > 0) {
    text = note_line(fmt::format("{} log line{} dropped: standard error had no room for them",
                                 dropped_, dropped_ == 1 ? "" : "s"));
  }
  text += line;
  // The text measured includes the note about dropped lines, so that note uses up the bound too.
  if (passes_log_bound(written_, text.size(), max_bytes_)) {
    ended_ = true;
    write_now(note_line(fmt::format(
        "{} bytes of log lines copied to standard error; later lines are not copied", written_)));
    return;
  }
  if (write_now(text)) {
    written_ += text.size();
    dropped_ = 0;
  } else {
    // The count is cleared only once its note went out whole. After 2 drops, a failed write makes
    // it 3, and the next note says 3.
    ++dropped_;
  }
}

bool StderrLogCopy::write_now(std::string_view text) {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return false;
  if (S_ISREG(info.st_mode)) {
    try {
      write_all(fd_, text);
      return true;
    } catch (const Error&) {
      return false;
    }
  }
  std::string out;
  if (cut_) out = "\n";
  out += text;
  ssize_t n = -1;
  if (S_ISSOCK(info.st_mode)) {
    do {
      n = ::send(fd_, out.data(), out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
  } else {
    const int fd = nonblocking(info);
    if (fd < 0) return false;
    // A pipe takes the text whole only when it has room for all of it now.
    int unread = 0;
    const int capacity = S_ISFIFO(info.st_mode) ? ::fcntl(fd, F_GETPIPE_SZ) : -1;
    // With a capacity of 65536 and 65000 bytes unread, 536 bytes fit, so a text of 600 is refused
    // before any of it is written.
    if (capacity > 0 && ::ioctl(fd, FIONREAD, &unread) == 0 &&
        out.size() > static_cast<std::size_t>(capacity - unread)) {
      return false;
    }
    do {
      n = ::write(fd, out.data(), out.size());
    } while (n < 0 && errno == EINTR);
  }
  if (n <= 0) return false;
  // A partial write is reported as a failure, so its line counts as dropped although its beginning
  // went out.
  cut_ = static_cast<std::size_t>(n) < out.size();
  return !cut_;
}

int StderrLogCopy::nonblocking(const struct stat& info) {
  // Device and inode tell whether the descriptor still refers to the same file; if it was
  // redirected, the file is opened anew. A failed open is tried again on the next call.
  if (reopened_ && reopened_dev_ == info.st_dev && reopened_ino_ == info.st_ino) {
    return reopened_.get();
  }
  reopened_ = OwnedFd(::open(fmt::format("/proc/self/fd/{}", fd_).c_str(),
                             O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  reopened_dev_ = info.st_dev;
  reopened_ino_ = info.st_ino;
  return reopened_.get();
}

}  // namespace kov::common
