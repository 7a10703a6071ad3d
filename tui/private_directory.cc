/*
 * Creates the directory, then sets its mode in a separate step, because create_directories
 * succeeds on an existing directory without touching its permissions. Only the last component is
 * narrowed; its ancestors keep the mode they have.
 */
#include "tui/private_directory.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>

#include "common/error.h"
#include "common/os_error.h"

namespace kov::tui {

void ensure_private_directory(const std::filesystem::path& dir, std::string_view what) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    throw common::Error(common::os_error_text(ec.value()))
        .context(fmt::format("create {} directory {}", what, dir.string()));
  }
  int result;
  do {
    // A chmod interrupted by a signal is simply repeated.
    result = ::chmod(dir.c_str(), 0700);
  } while (result == -1 && errno == EINTR);
  if (result != 0) {
    throw common::os_error_with_context(fmt::format("secure {} directory {}", what, dir.string()),
                                        errno);
  }
}

}  // namespace kov::tui
