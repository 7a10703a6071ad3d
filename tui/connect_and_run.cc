/*
 * Takes the program from its settings to a running app: the active transport is resolved, ssh is
 * looked up if that transport needs it, the first connection is made, and the app is run with the
 * result. The connector and restart hook are built from the same resolved transport as the first
 * connection, so they all concern one profile. Errors thrown on the way, before the app starts,
 * leave through `connect_and_run`.
 */
#include "tui/connect_and_run.h"

#include <fmt/format.h>

#include "client/config/transport_settings.h"
#include "client/daemon/daemon_lifecycle.h"
#include "client/daemon/daemon_start.h"
#include "client/daemon/version_check.h"
#include "client/live/connector.h"
#include "client/live/restart_hook.h"
#include "client/ssh/ssh_transport.h"
#include "common/error.h"
#include "common/search_path.h"
#include "tui/run_app.h"
#include "tui/wait_on_runtime.h"

namespace kov::tui {
namespace {

// The first connection: the local daemon (started when needed; none when it cannot be reached
// or fails the version check), or the ssh road, whose failure ends the start.
asio::awaitable<std::optional<client::Connection>> first_connection(
    const client::ResolvedTransport& transport, const client::Environment& env) {
  if (const auto* local = std::get_if<client::ResolvedTransport::Unix>(&transport.value)) {
    const std::string socket_path = local->socket_path.string();
    std::optional<client::Connection> connection =
        co_await client::ensure_local_daemon(socket_path, env);
    // An empty result is not an error: it travels up into `inputs.connection`, and the app starts
    // without a connection.
    if (!connection) co_return std::nullopt;
    co_return co_await client::connect_local_daemon(std::move(*connection), socket_path, env);
  }
  client::SshConnection ssh = co_await client::connect_ssh(transport);
  // Over ssh a differing daemon version is passed to a warning and the connection is still
  // returned, whereas the local road can return none.
  client::warn_on_version_mismatch(ssh.daemon_version, env);
  co_return std::move(ssh.connection);
}

}  // namespace

void require_ssh_on_path(const std::string& profile_name,
                         const std::optional<std::string>& path_value) {
  if (common::find_executable_on_path("ssh", path_value)) return;
  throw common::Error(fmt::format(
      "client profile `{}` uses `transport = \"ssh\"`, but OpenSSH `ssh` was not found in PATH. "
      "kov-shell phase 1 uses the system OpenSSH client. Install it (macOS: `brew install "
      "openssh`; Debian/Ubuntu: `sudo apt install openssh-client`; Fedora: `sudo dnf install "
      "openssh-clients`) or switch back to a unix transport profile.",
      profile_name));
}

void connect_and_run(asio::io_context& runtime, const InteractiveOptions& options,
                     const client::Environment& env) {
  const client::ResolvedTransport transport = [&] {
    const client::TransportConfig settings = client::load_transport_settings(env);
    return client::resolve_active_transport(settings, env.get("KOV_SOCKET"), env);
  }();
  // Checked before connecting, so a missing ssh program is answered with install instructions
  // naming the profile.
  if (std::holds_alternative<client::ResolvedTransport::Ssh>(transport.value)) {
    require_ssh_on_path(transport.profile_name(), env.get("PATH"));
  }

  // The connection starts empty and is filled in below, once the connector and hook have been
  // made.
  RunAppInputs inputs{
      .connection = std::nullopt,
      .profile_name = transport.profile_name(),
      .session = options.session,
      .debug_socket = options.debug_socket,
      .connector = client::connector_for_profile(transport),
      .restart_hook = client::restart_hook_for_profile(transport, env),
      .session_refresh = options.session_refresh,
  };
  // The coroutine keeps references to `transport` and `env`; both outlive it because its result is
  // waited for here.
  inputs.connection = wait_on_runtime(runtime, first_connection(transport, env));
  run_app(runtime, std::move(inputs), env);
}

}  // namespace kov::tui
