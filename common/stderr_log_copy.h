#pragma once
// The copy of log lines on standard error while a program's screen owns the terminal and
// standard error is not that terminal. Log lines are written by whichever thread logs, the main
// thread included, so the copy never waits on its reader: standard error may be a pipe that
// nobody reads. A line goes out whole when there is room for it now, and is dropped (and
// counted) when there is not; the next line that goes out is preceded by one that says how many
// were dropped. The copy is bounded as the log file is (RotatingLogFile's bound): once a line
// would take it past that many bytes, one line says so and nothing more is copied.

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/owned_fd.h"
#include "common/rotating_log_file.h"

namespace kov::common {

class StderrLogCopy {
 public:
  // Makes a log line of a text of ours (the count of dropped lines, the end of the copy).
  using NoteLine = std::function<std::string(std::string_view text)>;

  explicit StderrLogCopy(int fd = STDERR_FILENO,
                         std::size_t max_bytes = RotatingLogFile::kDefaultMaxBytes);

  // Copies `line` (whole lines, each ending with a line feed), or drops it. The notes read
  // "{n} log lines dropped: standard error had no room for them" (one line: "1 log line
  // dropped: ...") and "{n} bytes of log lines copied to standard error; later lines are not
  // copied".
  void copy(std::string_view line, const NoteLine& note_line);

 private:
  // Writes `text` now, whole, or not at all (false). Only a descriptor that can make the writer
  // wait is written to without waiting: a regular file is written to as it is.
  bool write_now(std::string_view text);
  // A descriptor of standard error's open file that does not wait (its own description, so the
  // flags of the one shared with other processes stay as they are); -1 when none can be had.
  int nonblocking(const struct stat& info);

  int fd_;
  std::size_t max_bytes_;
  std::size_t written_ = 0;
  std::size_t dropped_ = 0;
  bool ended_ = false;
  bool cut_ = false;  // a line went out in part: the next text starts on a line of its own
  OwnedFd reopened_;
  dev_t reopened_dev_ = 0;
  ino_t reopened_ino_ = 0;
};

}  // namespace kov::common
