/*
 * Works out where the log belongs, opens it for appending with owner-only access, and diverts the
 * process's log for as long as a LogFileDiversion lives. Failing to find or open the file does not
 * stop the start: an open error is logged as a warning and the diversion begins without a file.
 */
#include "tui/log_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"
#include "common/logging.h"
#include "common/os_error.h"
#include "common/owned_fd.h"
#include "tui/private_directory.h"

namespace kov::tui {

namespace fs = std::filesystem;

// An empty variable counts as unset, so an empty XDG_STATE_HOME with HOME=/home/u gives
// /home/u/.local/state/kov-shell/kov-tui.log.
std::optional<fs::path> log_file_path(const client::Environment& env) {
  fs::path dir;
  if (std::optional<std::string> state_home = env.get_non_empty("XDG_STATE_HOME")) {
    dir = fs::path(*state_home);
  } else if (std::optional<std::string> home = env.get_non_empty("HOME")) {
    dir = fs::path(*home) / ".local/state";
  } else {
    return std::nullopt;
  }
  return dir / "kov-shell" / "kov-tui.log";
}

// The caller owns the returned descriptor; until release() the OwnedFd closes it on each throw.
int open_log_file(const fs::path& path) {
  const fs::path dir = path.parent_path();
  if (!dir.empty()) ensure_private_directory(dir, "log");
  const std::string context = fmt::format("open log file {}", path.string());
  // Non-blocking, so that a FIFO in the file's place cannot hold the start up.
  common::OwnedFd fd(::open(
      path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600));
  if (!fd) throw common::os_error_with_context(context, errno);
  struct stat info {};
  const bool stated = ::fstat(fd.get(), &info) == 0;
  const bool regular = stated && S_ISREG(info.st_mode);
  // The mode given to open() applies only to a file it creates, so one that already exists is
  // narrowed here. Anything but a regular file keeps its permissions and is refused below.
  if (!stated || (regular && ::fchmod(fd.get(), 0600) != 0)) {
    throw common::os_error_with_context(context, errno);
  }
  if (!regular) throw common::Error("not a regular file").context(context);
  return fd.release();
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
      file_fd_ = common::OwnedFd(open_log_file(*path));
    } catch (const common::Error& error) {
      common::log_event(common::LogLevel::Warn, "kov_tui::log", "failed to open the log file",
                        {{"error", common::one_line(error)}});
    }
  }
  common::divert_log(file_fd_.get(), !is_same_terminal(STDERR_FILENO, terminal_fd));
}

// The diversion ends in the destructor's body, before file_fd_ is destroyed, so the log never
// points at a closed descriptor.
LogFileDiversion::~LogFileDiversion() {
  common::end_log_diversion();
}

}  // namespace kov::tui
