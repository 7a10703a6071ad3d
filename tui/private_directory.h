#pragma once
// The directories kov-tui keeps its own files in (`kov-shell` under the user's data and state
// directories): created with their ancestors when missing and narrowed to 0700.

#include <filesystem>
#include <string_view>

namespace kov::tui {

// Errors: "create {what} directory {dir}", "secure {what} directory {dir}", over the OS error.
void ensure_private_directory(const std::filesystem::path& dir, std::string_view what);

}  // namespace kov::tui
