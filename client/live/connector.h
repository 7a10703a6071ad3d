#pragma once
// Connecting again to one transport target, any number of times: a Connector is a shared
// callable whose every call gives a new attempt (handshake and validation included) that does
// nothing until awaited. Attempts never start a daemon and never run the version check.

#include <asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <string>

#include "client/config/transport_resolution.h"
#include "client/link/connection.h"

namespace kov::client {

class Connector {
 public:
  using Attempt = std::function<asio::awaitable<Connection>()>;

  // `start` makes one attempt; every attempt must own its copy of what it connects to, so it
  // stays valid when the connector is dropped or replaced while it runs.
  explicit Connector(Attempt start) : start_(std::make_shared<const Attempt>(std::move(start))) {}

  // A new attempt, not started yet. Safe from any thread.
  asio::awaitable<Connection> operator()() const { return (*start_)(); }

 private:
  std::shared_ptr<const Attempt> start_;
};

// Attempts that reach the daemon of a copy of the transport with Reach::ConnectOnly.
Connector connector_for_profile(const ResolvedTransport& transport);

// The connector of a local target at the socket path.
Connector unix_connector(std::string socket_path);

}  // namespace kov::client
