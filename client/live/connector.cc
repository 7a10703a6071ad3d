#include "client/live/connector.h"

#include <optional>
#include <utility>

#include "client/reach/daemon_reach.h"

namespace kov::client {
namespace {

// The attempt takes its target by value: the coroutine frame owns the copy.
asio::awaitable<Connection> connect_again(ResolvedTransport transport) {
  const Environment unread;  // connecting only reads no variable
  std::optional<Connection> connection =
      co_await reach_daemon(transport, unread, Reach::ConnectOnly);
  co_return std::move(*connection);
}

}  // namespace

Connector connector_for_profile(const ResolvedTransport& transport) {
  return Connector([transport] { return connect_again(transport); });
}

Connector unix_connector(std::string socket_path) {
  return connector_for_profile(ResolvedTransport{
      ResolvedTransport::Unix{.profile_name = {}, .socket_path = std::move(socket_path)}});
}

}  // namespace kov::client
