#pragma once
// Writing a buffer to a descriptor whole. (The terminal's fault handler keeps its own writer: it
// must be safe in a signal handler, and this one throws.)

#include <string_view>

namespace kov::common {

// Writes `first`, then `second`, completely: short writes are continued, an interrupted write is
// retried, and a descriptor in non-blocking mode is waited on until it takes more. Both pieces go
// in one system call when the descriptor takes them. Throws common::Error over the OS error; a
// write that takes nothing reads as an I/O error (EIO).
void write_all(int fd, std::string_view first, std::string_view second = {});

}  // namespace kov::common
