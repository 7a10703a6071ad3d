/*
 * Turns a socket path into a connection that is ready for requests; a failure at any step throws,
 * and the stream is destroyed with its owner.
 */
#include "client/link/connect_unix.h"

#include "client/link/handshake.h"
#include "client/link/unix_stream.h"
#include "common/error.h"

namespace kov::client {

asio::awaitable<Connection> connect_unix(const std::string& path) {
  std::unique_ptr<UnixStream> stream = co_await open_unix_stream(path);
  // Must come before the handshake, which sends this process's environment to the peer.
  check_daemon_peer(*stream, path);
  Connection connection(std::move(stream));
  co_await introduce_and_validate(connection);
  co_return connection;
}

asio::awaitable<void> introduce_and_validate(Connection& connection) {
  // Handshake errors pass without added context; the two later steps each add their own.
  co_await session_handshake(connection);
  DaemonStatus status;
  try {
    status = co_await query_daemon_capabilities(connection);
  } catch (common::Error& e) {
    e.context("query daemon IPC capabilities");
    throw;
  }
  try {
    check_daemon_capabilities(connection, status);
  } catch (common::Error& e) {
    e.context("validate daemon IPC capabilities");
    throw;
  }
}

}  // namespace kov::client
