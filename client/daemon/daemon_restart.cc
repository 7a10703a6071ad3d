/*
 * Chooses the arguments for a restart and leaves the trying of candidates to run_daemon_command.
 */
#include "client/daemon/daemon_restart.h"

#include "client/config/default_socket_path.h"
#include "client/daemon/daemon_command.h"
#include "client/daemon/path_components.h"

namespace kov::client {

std::vector<std::string> restart_arguments(const std::string& socket_path, const Environment& env) {
  const std::string default_path = default_socket_path(env).native();
  // Comparing components makes `/a//s` equal to a default of `/a/s`, so `--socket` is left out.
  // Links and `..` are not resolved.
  if (path_components(socket_path) == path_components(default_path)) return {"restart"};
  return {"restart", "--socket", socket_path};
}

void restart_local_daemon(const std::vector<std::string>& candidates,
                          const std::string& socket_path, const Environment& env) {
  run_daemon_command(candidates, restart_arguments(socket_path, env), "restart", socket_path);
}

}  // namespace kov::client
