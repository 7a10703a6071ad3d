#include "common/rotating_log_file.h"

#include <fcntl.h>
#include <fmt/format.h>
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

bool passes_log_bound(std::size_t size, std::size_t line_size, std::size_t max_bytes) {
  return size > 0 && (size >= max_bytes || line_size > max_bytes - size);
}

RotatingLogFile::RotatingLogFile(OwnedFd directory, std::string name, std::size_t max_bytes)
    : directory_(std::move(directory)),
      name_(std::move(name)),
      max_bytes_(max_bytes),
      file_(open_log_at(directory_.get(), name_)) {}

std::optional<std::string> RotatingLogFile::append(std::string_view line) {
  if (!file_) return std::nullopt;
  struct stat info {};
  if (::fstat(file_.get(), &info) != 0) return std::nullopt;
  const auto size = static_cast<std::size_t>(info.st_size);
  std::optional<std::string> why;
  if (passes_log_bound(size, line.size(), max_bytes_)) why = rotate();
  if (file_) write_quietly(file_.get(), line);
  if (!why || start_over_said_) return std::nullopt;
  start_over_said_ = true;
  return fmt::format("{}; {} starts over when full", *why, name_);
}

std::optional<std::string> RotatingLogFile::rotate() {
  const std::string old_name = name_ + ".1";
  // Only a regular file is replaced: a directory, a link or anything else at the old name stays,
  // and so does a file that cannot be moved for another reason. Either way the log goes on, and
  // it must not grow on: it starts over.
  std::optional<std::string> why;
  struct stat old {};
  if (::fstatat(directory_.get(), old_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(old.st_mode)) {
    why = fmt::format("{} is not a regular file", old_name);
  } else if (::renameat(directory_.get(), name_.c_str(), directory_.get(), old_name.c_str()) != 0 &&
             errno != ENOENT) {
    // ENOENT: another writer of the same log moved the file aside already; a new file is
    // started all the same.
    why = fmt::format("cannot move {} aside to {}: {}", name_, old_name, os_error_text(errno));
  }
  if (why) {
    if (::ftruncate(file_.get(), 0) != 0) file_ = OwnedFd();
    return why;
  }
  try {
    file_ = open_log_at(directory_.get(), name_);
  } catch (const Error&) {
    file_ = OwnedFd();
  }
  return std::nullopt;
}

}  // namespace kov::common
