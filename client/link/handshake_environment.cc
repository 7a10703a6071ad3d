/*
 * Collects the environment and working directory that session_handshake puts into its Handshake.
 * Both results are valid UTF-8 text, but by different means: a variable that is not valid is
 * dropped, while the directory is kept with its bad bytes replaced.
 */
#include "client/link/handshake_environment.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

#include "common/os_error.h"
#include "common/utf8.h"

extern char** environ;

namespace kov::client {

std::map<std::string, std::string> handshake_environment() {
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    // Splits at the first `=`, so "A=b=c" gives the name "A" and the value "b=c".
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = entry.substr(0, eq);
    std::string_view value = entry.substr(eq + 1);
    if (!common::is_valid_utf8(name) || !common::is_valid_utf8(value)) continue;
    env.insert_or_assign(std::string(name), std::string(value));
  }
  return env;
}

std::string handshake_working_directory() {
  std::string buf(PATH_MAX, '\0');
  // ERANGE means the path did not fit, so the buffer doubles and the call is repeated; any other
  // error throws.
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE)
      throw common::os_error_with_context(
          "read current working directory for kov session handshake", errno);
    buf.resize(buf.size() * 2);
  }
  // Cuts the buffer at the terminating NUL, or the unused zero bytes would become part of the
  // path.
  buf.resize(std::string_view(buf.c_str()).size());
  return common::to_utf8_lossy(buf);
}

}  // namespace kov::client
