#include "client/daemon_lifecycle.h"

#include <fmt/format.h>

#include "client/connect_unix.h"
#include "client/unix_stream.h"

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

// Until the daemon start and version check land: connect to a daemon that is already running.
namespace kov::client {

asio::awaitable<std::optional<Connection>> ensure_local_daemon(const std::string& socket_path,
                                                               const Environment&) {
  std::optional<Connection> connection;
  try {
    connection.emplace(co_await connect_unix(socket_path));
  } catch (const common::Error&) {
  }
  co_return connection;
}

asio::awaitable<std::optional<Connection>> connect_local_daemon(Connection connection,
                                                                const std::string&,
                                                                const Environment&) {
  co_return std::optional<Connection>(std::move(connection));
}

common::Error daemon_unavailable_error(const std::string& socket_path) {
  return common::Error(fmt::format("kovd is not available at {}", display_path(socket_path)));
}

}  // namespace kov::client
