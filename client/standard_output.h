#pragma once
// Writing kov-client's results to standard output.

#include <string_view>

namespace kov::client {

// Writes and flushes `text`; throws the OS error (without context) when that fails.
void write_stdout(std::string_view text);

}  // namespace kov::client
