#include "common/rotating_log_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/error.h"
#include "common/os_error.h"

namespace kov::common {
namespace {

// The file `name` in `directory`, opened for appending; a link in its place is refused, and
// opening never waits on a FIFO.
OwnedFd open_log_at(int directory, const std::string& name) {
  OwnedFd fd(::openat(
      directory, name.c_str(),
      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0600));
  if (!fd) {
    if (errno == ELOOP) throw Error("is a symbolic link");
    throw os_error(errno);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw os_error(errno);
  if (!S_ISREG(info.st_mode)) throw Error("not a regular file");
  if (::fchmod(fd.get(), 0600) != 0) throw os_error(errno);
  return fd;
}

// Writes the whole line or gives up quietly.
void write_quietly(int fd, std::string_view line) {
  while (!line.empty()) {
    const ssize_t n = ::write(fd, line.data(), line.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    line.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

RotatingLogFile::RotatingLogFile(OwnedFd directory, std::string name, std::size_t max_bytes)
    : directory_(std::move(directory)),
      name_(std::move(name)),
      max_bytes_(max_bytes),
      file_(open_log_at(directory_.get(), name_)) {}

void RotatingLogFile::append(std::string_view line) {
  if (!file_) return;
  struct stat info {};
  if (::fstat(file_.get(), &info) != 0) return;
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size > 0 && (size >= max_bytes_ || line.size() > max_bytes_ - size)) rotate();
  if (file_) write_quietly(file_.get(), line);
}

void RotatingLogFile::rotate() {
  const std::string old_name = name_ + ".1";
  // Another writer of the same log may have moved the file aside already (ENOENT): a new file is
  // started all the same. Any other failure leaves the file where it is, and it must not grow
  // on: the lines are dropped from here on.
  if (::renameat(directory_.get(), name_.c_str(), directory_.get(), old_name.c_str()) != 0 &&
      errno != ENOENT) {
    file_ = OwnedFd();
    return;
  }
  try {
    file_ = open_log_at(directory_.get(), name_);
  } catch (const Error&) {
    file_ = OwnedFd();
  }
}

}  // namespace kov::common
