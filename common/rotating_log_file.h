#pragma once
// A log file that cannot grow without bound. The file lies in a directory held open, and is
// only ever reached through that directory and never through a symbolic link: a link in its
// place is refused, not followed. Before a line would take the file past its bound, the file is
// moved aside to its name with ".1" appended (replacing the one moved aside before) and a new
// file is started, so the two files hold at most about twice the bound, whoever writes the lines.
// Only a regular file is ever replaced: when something else holds the ".1" name (a directory, a
// link) or the file cannot be moved aside, the file starts over empty instead, and says so once.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/owned_fd.h"

namespace kov::common {

// Whether a line of `line_size` bytes takes a log that holds `size` bytes past `max_bytes`: the
// bound the log file keeps, and the copy on standard error too (common/stderr_log_copy.h). A log
// that holds nothing yet takes any line.
bool passes_log_bound(std::size_t size, std::size_t line_size, std::size_t max_bytes);

class RotatingLogFile {
 public:
  static constexpr std::size_t kDefaultMaxBytes = 4 * 1024 * 1024;

  // Opens `name` in `directory` for appending, creating it 0600; an existing file is set to
  // 0600. Never waits on a FIFO. Throws common::Error: "is a symbolic link", "not a regular
  // file", or the OS error of opening it or setting its mode.
  RotatingLogFile(OwnedFd directory, std::string name, std::size_t max_bytes = kDefaultMaxBytes);

  // Appends the whole line, moving the file aside first when the line would take it past the
  // bound (a file that holds nothing yet takes any line), or starting it over when it cannot be
  // moved aside. The first time it is started over, the result is the text that says why
  // (for the caller to log): "{name}.1 is not a regular file; {name} starts over when full" or
  // "cannot move {name} aside to {name}.1: {OS error}; {name} starts over when full". A line
  // that cannot be written is dropped, and so is every later one once a new file could not be
  // made after the move: nothing is reported.
  std::optional<std::string> append(std::string_view line);

  // The file lines are appended to now (-1 once none could be made).
  int fd() const { return file_.get(); }

 private:
  // Moves the file aside and opens a new one, or starts it over; the reason when it did not move.
  std::optional<std::string> rotate();

  OwnedFd directory_;
  std::string name_;
  std::size_t max_bytes_;
  OwnedFd file_;
  bool start_over_said_ = false;
};

}  // namespace kov::common
