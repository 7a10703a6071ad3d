/*
 * Looks at the directory once and tests the result in a fixed order, so the exception names the
 * first problem found.
 */
#include "client/daemon/socket_directory.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "client/config/path_display.h"
#include "common/error.h"
#include "common/os_error.h"

namespace kov::client {

void check_socket_directory(const std::filesystem::path& directory) {
  const std::string shown = display_path(directory);
  struct stat info {};
  // lstat describes a link itself; stat would follow it, and the test for a symbolic link could
  // never be true.
  if (::lstat(directory.c_str(), &info) != 0) {
    // Not there (its parent is missing too): nothing stands there to be trusted; the daemon
    // makes it.
    if (errno == ENOENT) return;
    throw common::os_error_with_context(fmt::format("inspect socket directory {}", shown), errno);
  }
  std::string problem;
  if (S_ISLNK(info.st_mode)) {
    problem = "is a symbolic link";
  } else if (!S_ISDIR(info.st_mode)) {
    problem = "is not a directory";
  } else if (info.st_uid != ::geteuid()) {
    problem =
        fmt::format("is owned by uid {}, not by this user (uid {})", info.st_uid, ::geteuid());
  } else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    // The mask drops the file type bits and keeps the permissions: a directory with mode 0775 has
    // the group write bit set and is shown as `0775`.
    problem = fmt::format("is writable by group or others (mode {:04o})", info.st_mode & 07777);
  } else {
    return;
  }
  throw common::Error(
      fmt::format("socket directory {} {}; refusing to start kovd there", shown, problem));
}

}  // namespace kov::client
