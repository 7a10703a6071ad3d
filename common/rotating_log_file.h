#pragma once
// A log file that cannot grow without bound. The file lies in a directory held open, and is
// only ever reached through that directory and never through a symbolic link: a link in its
// place is refused, not followed. Before a line would take the file past its bound, the file is
// moved aside to its name with ".1" appended (replacing the one moved aside before) and a new
// file is started, so the two files hold at most about twice the bound, whoever writes the lines.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/owned_fd.h"

namespace kov::common {

class RotatingLogFile {
 public:
  static constexpr std::size_t kDefaultMaxBytes = 4 * 1024 * 1024;

  // Opens `name` in `directory` for appending, creating it 0600; an existing file is set to
  // 0600. Never waits on a FIFO. Throws common::Error: "is a symbolic link", "not a regular
  // file", or the OS error of opening it or setting its mode.
  RotatingLogFile(OwnedFd directory, std::string name, std::size_t max_bytes = kDefaultMaxBytes);

  // Appends the whole line, moving the file aside first when the line would take it past the
  // bound (a file that holds nothing yet takes any line). A line that cannot be written is
  // dropped, and so is every later one once a new file could not be made: nothing is reported.
  void append(std::string_view line);

  // The file lines are appended to now (-1 once none could be made).
  int fd() const { return file_.get(); }

 private:
  void rotate();

  OwnedFd directory_;
  std::string name_;
  std::size_t max_bytes_;
  OwnedFd file_;
};

}  // namespace kov::common
