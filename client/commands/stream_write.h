#pragma once
// Writing to standard output or standard error with the failing step named: the OS error under
// the given context.

#include <cstdio>
#include <string>
#include <string_view>

namespace kov::client {

void write_stream(std::FILE* out, std::string_view bytes, const std::string& context);
void flush_stream(std::FILE* out, const std::string& context);

}  // namespace kov::client
