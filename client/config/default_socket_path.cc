#include "client/config/default_socket_path.h"

namespace kov::client {

std::filesystem::path default_socket_path(const Environment& env) {
  std::filesystem::path base = "/tmp";
  if (auto runtime = env.get_non_empty("XDG_RUNTIME_DIR")) {
    base = *runtime;
  } else if (auto tmp = env.get_non_empty("TMPDIR")) {
    // An empty TMPDIR would make the socket path relative to the current directory.
    base = *tmp;
  }
  return base / "kov-shell" / "kovd.sock";
}

}  // namespace kov::client
