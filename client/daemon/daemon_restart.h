#pragma once
// Restarting the local daemon on demand with `restart`.

#include <string>
#include <vector>

#include "client/config/environment.h"

namespace kov::client {

// `restart`, followed by `--socket` and the path only when `socket_path` is not the default
// socket path (compared component by component).
std::vector<std::string> restart_arguments(const std::string& socket_path, const Environment& env);

// Runs `restart` with each candidate in order until one succeeds; throws
// "no kovd executable was able to restart {}" with the failure lines when none does.
void restart_local_daemon(const std::vector<std::string>& candidates,
                          const std::string& socket_path, const Environment& env);

}  // namespace kov::client
