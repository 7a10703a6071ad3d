/*
 * Works out the log path, opens the file inside a private directory and points the process's log
 * at it for the lifetime of one object. A missing path or a failed open leaves that object without
 * a file, yet the diversion starts all the same, with a null file.
 */
#include "tui/program/log_file.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/error.h"
#include "common/logging.h"
#include "tui/program/private_directory.h"

namespace kov::tui {

namespace fs = std::filesystem;

std::optional<fs::path> log_file_path(const client::Environment& env) {
  fs::path dir;
  if (std::optional<std::string> state_home = env.get_non_empty("XDG_STATE_HOME")) {
    dir = fs::path(*state_home);
  } else if (std::optional<std::string> home = env.get_non_empty("HOME")) {
    dir = fs::path(*home) / ".local/state";
  } else {
    return std::nullopt;
  }
  // With XDG_STATE_HOME unset and HOME=/home/u this gives
  // /home/u/.local/state/kov-shell/kov-tui.log.
  return dir / "kov-shell" / "kov-tui.log";
}

common::RotatingLogFile open_log_file(const fs::path& path) {
  // The directory is opened and checked first; after that only its descriptor and the bare file
  // name are passed on.
  common::OwnedFd directory = open_private_directory(path.parent_path(), "log");
  return common::with_context(fmt::format("open log file {}", path.string()), [&] {
    return common::RotatingLogFile(std::move(directory), path.filename().string());
  });
}

bool is_same_terminal(int fd, int terminal_fd) {
  if (!::isatty(fd) || !::isatty(terminal_fd)) return false;
  struct stat a {};
  struct stat b {};
  if (::fstat(fd, &a) != 0 || ::fstat(terminal_fd, &b) != 0) return false;
  return a.st_rdev == b.st_rdev;
}

LogFileDiversion::LogFileDiversion(const client::Environment& env, int terminal_fd) {
  if (std::optional<fs::path> path = log_file_path(env)) {
    try {
      file_.emplace(open_log_file(*path));
    } catch (const common::Error& error) {
      common::log_event(common::LogLevel::Warn, "kov_tui::log", "failed to open the log file",
                        {{"error", common::one_line(error)}});
    }
  }
  common::divert_log(file_ ? &*file_ : nullptr, !is_same_terminal(STDERR_FILENO, terminal_fd));
}

// The body runs before file_ is destroyed, so the diversion ends while the file is still open.
LogFileDiversion::~LogFileDiversion() {
  common::end_log_diversion();
}

}  // namespace kov::tui
