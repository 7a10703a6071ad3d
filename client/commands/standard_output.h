#pragma once
// Writing kov-client's results to standard output.

#include <string_view>

namespace kov::client {

// Writes and flushes `text`; throws the OS error (without context) when that fails.
void write_stdout(std::string_view text);

// A finished JSON document in one write, then its line feed; each failure under its own context
// ("serialize JSON", "write target JSON newline").
void print_json_document(std::string_view text);

}  // namespace kov::client
