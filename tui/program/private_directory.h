#pragma once
// The directories kov-tui keeps its own files in (`kov-shell` under the user's data and state
// directories): created with their ancestors when missing and narrowed to 0700.

#include <filesystem>
#include <string_view>

#include "common/owned_fd.h"

namespace kov::tui {

// Errors: "create {what} directory {dir}", "secure {what} directory {dir}", over the OS error.
void ensure_private_directory(const std::filesystem::path& dir, std::string_view what);

// The same, for a directory whose files are then reached only through the returned descriptor
// (close-on-exec): the directory itself must be a real directory owned by this user, not a
// symbolic link (its ancestors may be links). Errors: "create {what} directory {dir}" over the
// OS error; "secure {what} directory {dir}" over "is a symbolic link", "is owned by uid {}, not by
// this user (uid {})" or the OS error.
common::OwnedFd open_private_directory(const std::filesystem::path& dir, std::string_view what);

}  // namespace kov::tui
