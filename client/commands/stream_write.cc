/*
 * Writes and flushes as two separate steps, each throwing the OS error under the caller's context.
 */
#include "client/commands/stream_write.h"

#include <cerrno>

#include "common/os_error.h"

namespace kov::client {
namespace {

[[noreturn]] void throw_stream_error(std::FILE* out, const std::string& context) {
  // EIO stands in when the failed call set no errno.
  const int err = errno != 0 ? errno : EIO;
  std::clearerr(out);
  throw common::os_error_with_context(context, err);
}

}  // namespace

void write_stream(std::FILE* out, std::string_view bytes, const std::string& context) {
  errno = 0;
  // Empty `bytes` pass, since fwrite then returns 0, which equals the size.
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
    throw_stream_error(out, context);
  }
}

void flush_stream(std::FILE* out, const std::string& context) {
  errno = 0;
  if (std::fflush(out) != 0) throw_stream_error(out, context);
}

}  // namespace kov::client
