/*
 * Resolves the active transport and opens a connection over it in one of two ways. A Unix target
 * goes through the local daemon's start-up and checking steps, and every other target goes over
 * ssh, where the daemon's reported version is compared and a mismatch is warned about.
 */
#include "client/commands/command_connection.h"

#include "client/config/transport_resolution.h"
#include "client/config/transport_settings.h"
#include "client/daemon/daemon_lifecycle.h"
#include "client/daemon/version_check.h"
#include "client/ssh/ssh_transport.h"

namespace kov::client {

asio::awaitable<Connection> connect_for_command(const Environment& env) {
  ResolvedTransport transport = [&] {
    const TransportConfig settings = load_transport_settings(env);
    return resolve_active_transport(settings, env.get("KOV_SOCKET"), env);
  }();
  if (auto* unix_target = std::get_if<ResolvedTransport::Unix>(&transport.value)) {
    const std::string socket_path = unix_target->socket_path.string();
    // Two steps must both yield a connection: the first obtains one, the second takes it over by
    // move and hands back the one to use. An empty result from either becomes the same unavailable
    // error.
    std::optional<Connection> connection = co_await ensure_local_daemon(socket_path, env);
    if (!connection) throw daemon_unavailable_error(socket_path);
    std::optional<Connection> checked =
        co_await connect_local_daemon(std::move(*connection), socket_path, env);
    if (!checked) throw daemon_unavailable_error(socket_path);
    co_return std::move(*checked);
  }
  SshConnection ssh = co_await connect_ssh(transport);
  warn_on_version_mismatch(ssh.daemon_version, env);
  co_return std::move(ssh.connection);
}

}  // namespace kov::client
