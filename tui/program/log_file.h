#pragma once
// kov-tui's log while it owns the terminal: log lines go to `kov-tui.log` in the directory
// `kov-shell` under XDG_STATE_HOME, else under HOME/.local/state (an empty variable counts as
// unset), appended one line per event; the directory is kept 0700 and the file 0600. The file
// is bounded: past a few MiB it is moved aside to `kov-tui.log.1` and a new one started. Neither
// the file nor its directory may be a symbolic link, and the directory must be this user's.
// Standard error gets the lines as well only when it is not the terminal the interface draws on,
// so nothing but the interface's own drawing reaches that terminal; that copy never waits and is
// bounded (common/stderr_log_copy.h).

#include <filesystem>
#include <optional>

#include "client/config/environment.h"
#include "common/rotating_log_file.h"

namespace kov::tui {

// None when neither variable is set.
std::optional<std::filesystem::path> log_file_path(const client::Environment& env);

// Opens `path` for appending, creating its directory (and its ancestors) and the file. Never
// waits on a FIFO; anything but a regular file is refused, and so is a symbolic link at the file
// or at its directory. Errors: "create log directory {}", "secure log directory {}" (the
// directory is a link or another user's), "open log file {}".
common::RotatingLogFile open_log_file(const std::filesystem::path& path);

// Whether `fd` is a terminal, and the same one as `terminal_fd`.
bool is_same_terminal(int fd, int terminal_fd);

// Diverts the log for its lifetime. The file is opened at once; when it cannot be, a warning says
// so on standard error (the terminal is not taken over yet) and the lines go only to standard
// error, and there only when it is not the interface's terminal.
class LogFileDiversion {
 public:
  LogFileDiversion(const client::Environment& env, int terminal_fd);
  ~LogFileDiversion();
  LogFileDiversion(const LogFileDiversion&) = delete;
  LogFileDiversion& operator=(const LogFileDiversion&) = delete;

 private:
  std::optional<common::RotatingLogFile> file_;  // closed after the diversion ends
};

}  // namespace kov::tui
