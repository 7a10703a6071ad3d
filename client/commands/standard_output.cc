/*
 * Writes text to standard output and flushes it at once, so that a failure surfaces in the call
 * that wrote the text.
 */
#include "client/commands/standard_output.h"

#include <cerrno>
#include <cstdio>

#include "common/error.h"
#include "common/os_error.h"

namespace kov::client {

void write_stdout(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    // A failure that left errno at 0 is reported as EIO. The code is saved before clearerr runs.
    int err = errno != 0 ? errno : EIO;
    std::clearerr(stdout);
    throw common::os_error(err);
  }
}

void print_json_document(std::string_view text) {
  common::with_context("serialize JSON", [&] { write_stdout(text); });
  common::with_context("write target JSON newline", [&] { write_stdout("\n"); });
}

}  // namespace kov::client
