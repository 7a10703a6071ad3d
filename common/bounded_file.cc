#include "common/bounded_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"
#include "common/os_error.h"
#include "common/owned_fd.h"

namespace kov::common {
namespace {

const char* file_kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "of an unknown kind";
}

Error too_large(std::size_t max_size) {
  return Error(fmt::format("file is larger than {} bytes", max_size));
}

}  // namespace

std::optional<std::string> read_bounded_file(const std::string& path, std::size_t max_size) {
  // Non-blocking: opening a FIFO for reading would otherwise wait for a writer for ever.
  OwnedFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file) {
    if (errno == ENOENT) return std::nullopt;
    throw os_error(errno);
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) throw os_error(errno);
  if (S_ISDIR(info.st_mode)) throw os_error(EISDIR);
  if (!S_ISREG(info.st_mode)) {
    throw Error(fmt::format("not a regular file ({})", file_kind(info.st_mode)));
  }
  if (static_cast<std::uintmax_t>(info.st_size) > max_size) throw too_large(max_size);

  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  // The size may change while we read (or be reported as 0, as for files the kernel makes up):
  // the cap holds for what is read as well.
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw os_error(errno);
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > max_size) throw too_large(max_size);
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace kov::common
