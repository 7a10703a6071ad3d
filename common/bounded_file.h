#pragma once
// Reading a whole file that a path from outside names (a configuration file, a host list, a
// script): opened without blocking, so a FIFO never holds the program up; anything but a regular
// file refused before a byte is read; the size capped, so a huge or endless file cannot exhaust
// memory.

#include <cstddef>
#include <optional>
#include <string>

namespace kov::common {

// The cap of every such file: 16 MiB, also the largest frame body the daemon accepts.
inline constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

// The file's bytes; none when the file, or a directory on its path, does not exist. Symbolic
// links are followed. Throws common::Error: the OS error of opening or reading (a directory
// gives "Is a directory (os error 21)"), "not a regular file (a FIFO)" (or a character device,
// a block device, a socket), or "file is larger than {max_size} bytes".
std::optional<std::string> read_bounded_file(const std::string& path,
                                             std::size_t max_size = kMaxFileSize);

}  // namespace kov::common
