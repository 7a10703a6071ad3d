/*
 * Chooses the way to a daemon by the kind of transport and by how much the caller wants done
 * besides connecting. active_transport resolves the settings, reach_daemon sends a Unix target
 * down the local path and any other through ssh, and reach_active_daemon joins the two for a
 * command. A missing connection can come only from the local path with StartAndCheck.
 */
#include "client/reach/daemon_reach.h"

#include <string>
#include <utility>

#include "client/config/transport_settings.h"
#include "client/daemon/daemon_lifecycle.h"
#include "client/daemon/version_check.h"
#include "client/link/connect_unix.h"
#include "client/ssh/ssh_transport.h"

namespace kov::client {
namespace {

asio::awaitable<std::optional<Connection>> reach_local_daemon(const std::string& socket_path,
                                                              const Environment& env, Reach reach) {
  if (reach == Reach::ConnectOnly) co_return co_await connect_unix(socket_path);
  std::optional<Connection> connection = co_await ensure_local_daemon(socket_path, env);
  // Without a connection there is nothing to check, so the absence is passed up and not thrown.
  if (!connection) co_return std::nullopt;
  // The result replaces the connection handed in, since the version check may restart the daemon
  // behind it.
  co_return co_await connect_local_daemon(std::move(*connection), socket_path, env);
}

asio::awaitable<Connection> reach_remote_daemon(const ResolvedTransport& transport,
                                                const Environment& env, Reach reach) {
  SshConnection ssh = co_await connect_ssh(transport);
  if (reach == Reach::StartAndCheck) warn_on_version_mismatch(ssh.daemon_version, env);
  co_return std::move(ssh.connection);
}

}  // namespace

ResolvedTransport active_transport(const Environment& env) {
  const TransportConfig settings = load_transport_settings(env);
  return resolve_active_transport(settings, env.get("KOV_SOCKET"), env);
}

asio::awaitable<std::optional<Connection>> reach_daemon(const ResolvedTransport& transport,
                                                        const Environment& env, Reach reach) {
  if (const auto* local = std::get_if<ResolvedTransport::Unix>(&transport.value)) {
    co_return co_await reach_local_daemon(local->socket_path.string(), env, reach);
  }
  co_return co_await reach_remote_daemon(transport, env, reach);
}

asio::awaitable<Connection> reach_active_daemon(const Environment& env) {
  // Kept in this coroutine because reach_daemon takes it by reference and may suspend while using
  // it.
  const ResolvedTransport transport = active_transport(env);
  std::optional<Connection> connection =
      co_await reach_daemon(transport, env, Reach::StartAndCheck);
  if (!connection) {
    // std::get cannot fail here: the ssh path returns a connection or throws, so a missing one
    // means that the transport is Unix.
    const auto& local = std::get<ResolvedTransport::Unix>(transport.value);
    throw daemon_unavailable_error(local.socket_path.string());
  }
  co_return std::move(*connection);
}

}  // namespace kov::client
