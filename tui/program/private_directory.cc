/*
 * Creates a directory and narrows it to 0700, in two strengths. One works by path throughout and
 * follows a link; the other opens the directory without following a final link, checks its owner
 * and sets the mode through that same descriptor, which the caller then receives.
 */
#include "tui/program/private_directory.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"
#include "common/os_error.h"

namespace kov::tui {
namespace {

void create_directory(const std::filesystem::path& dir, std::string_view what) {
  std::error_code ec;
  // A directory that already exists sets no error, so repeated calls pass. Ancestors made here
  // keep their default mode; the callers narrow only the last directory.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    throw common::Error(common::os_error_text(ec.value()))
        .context(fmt::format("create {} directory {}", what, dir.string()));
  }
}

}  // namespace

void ensure_private_directory(const std::filesystem::path& dir, std::string_view what) {
  create_directory(dir, what);
  int result;
  do {
    result = ::chmod(dir.c_str(), 0700);
  } while (result == -1 && errno == EINTR);
  if (result != 0) {
    throw common::os_error_with_context(fmt::format("secure {} directory {}", what, dir.string()),
                                        errno);
  }
}

common::OwnedFd open_private_directory(const std::filesystem::path& dir, std::string_view what) {
  create_directory(dir, what);
  const std::string context = fmt::format("secure {} directory {}", what, dir.string());
  common::OwnedFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    // A link in the directory's place fails the open (ENOTDIR, or ELOOP): say what stands there.
    const int error = errno;
    // The open's errno was saved first because lstat may overwrite it.
    struct stat link {};
    if (::lstat(dir.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      throw common::Error("is a symbolic link").context(context);
    }
    throw common::os_error_with_context(context, error);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw common::os_error_with_context(context, errno);
  // Checked before fchmod: a privileged process could otherwise change the mode of another user's
  // directory.
  if (info.st_uid != ::geteuid()) {
    throw common::Error(
        fmt::format("is owned by uid {}, not by this user (uid {})", info.st_uid, ::geteuid()))
        .context(context);
  }
  int result;
  do {
    result = ::fchmod(fd.get(), 0700);
  } while (result == -1 && errno == EINTR);
  if (result != 0) throw common::os_error_with_context(context, errno);
  return fd;
}

}  // namespace kov::tui
