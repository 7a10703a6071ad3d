/*
 * Resolves the active profile into a transport, collects what the run needs for it, makes the
 * first connection and enters the run loop. Everything is derived from that one resolved
 * transport, so the connection, the later reconnects and the restart hook all address the same
 * target.
 */
#include "tui/program/connect_and_run.h"

#include <fmt/format.h>

#include "client/live/connector.h"
#include "client/live/restart_hook.h"
#include "client/reach/daemon_reach.h"
#include "common/error.h"
#include "common/search_path.h"
#include "tui/program/run_app.h"
#include "tui/program/wait_on_runtime.h"

namespace kov::tui {

// Looks in the PATH value it is handed, not in the process's own environment, and returns silently
// when ssh is found.
void require_ssh_on_path(const std::string& profile_name,
                         const std::optional<std::string>& path_value) {
  if (common::find_executable_on_path("ssh", path_value)) return;
  // The message is fixed product text, "phase 1" included; tests/e2e/test_tui.py holds it.
  throw common::Error(fmt::format(
      "client profile `{}` uses `transport = \"ssh\"`, but OpenSSH `ssh` was not found in PATH. "
      "kov-shell phase 1 uses the system OpenSSH client. Install it (macOS: `brew install "
      "openssh`; Debian/Ubuntu: `sudo apt install openssh-client`; Fedora: `sudo dnf install "
      "openssh-clients`) or switch back to a unix transport profile.",
      profile_name));
}

void connect_and_run(asio::io_context& runtime, const InteractiveOptions& options,
                     const client::Environment& env) {
  const client::ResolvedTransport transport = client::active_transport(env);
  // Checked before connecting, so a missing client is reported with install advice instead of as a
  // failed connection. Other transports do not need ssh and skip the search.
  if (std::holds_alternative<client::ResolvedTransport::Ssh>(transport.value)) {
    require_ssh_on_path(transport.profile_name(), env.get("PATH"));
  }

  // The connection stays empty until the connector and restart hook exist, so an error in building
  // those comes before any attempt to reach or start the daemon.
  RunAppInputs inputs{
      .connection = std::nullopt,
      .profile_name = transport.profile_name(),
      .session = options.session,
      .debug_socket = options.debug_socket,
      .connector = client::connector_for_profile(transport),
      .restart_hook = client::restart_hook_for_profile(transport, env),
      .session_refresh = options.session_refresh,
  };
  // A local daemon that cannot be reached is no error here: the interface starts offline.
  inputs.connection =
      wait_on_runtime(runtime, client::reach_daemon(transport, env, client::Reach::StartAndCheck));
  run_app(runtime, std::move(inputs), env);
}

}  // namespace kov::tui
