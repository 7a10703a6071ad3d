#include "client/live/connector.h"

#include <utility>

#include "client/link/connect_unix.h"
#include "client/ssh/ssh_transport.h"

namespace kov::client {
namespace {

// The attempts take their targets by value: the coroutine frame owns the copy.
asio::awaitable<Connection> unix_attempt(std::string socket_path) {
  co_return co_await connect_unix(socket_path);
}

asio::awaitable<Connection> ssh_attempt(ResolvedTransport transport) {
  SshConnection connected = co_await connect_ssh(transport);
  co_return std::move(connected.connection);
}

}  // namespace

Connector unix_connector(std::string socket_path) {
  return Connector([path = std::move(socket_path)] { return unix_attempt(path); });
}

Connector ssh_connector(ResolvedTransport transport) {
  return Connector([transport = std::move(transport)] { return ssh_attempt(transport); });
}

Connector connector_for_profile(const ResolvedTransport& transport) {
  if (const auto* local = std::get_if<ResolvedTransport::Unix>(&transport.value))
    return unix_connector(local->socket_path.string());
  return ssh_connector(transport);
}

}  // namespace kov::client
