/*
 * Opens the stream, handshakes, then queries and checks the daemon's capabilities, in that order;
 * the connection is returned only if every step succeeds.
 */
#include "client/connect_unix.h"

#include "client/handshake.h"
#include "client/unix_stream.h"
#include "common/error.h"

namespace kov::client {
asio::awaitable<Connection> connect_unix(const std::string& path) {
  Connection connection(co_await open_unix_stream(path));
  co_await session_handshake(connection);
  DaemonStatus status;
  try {
    status = co_await query_daemon_capabilities(connection);
  } catch (common::Error& e) {
    e.context("query daemon IPC capabilities");
    // A bare throw passes on the same error object, with the context just added.
    throw;
  }
  try {
    check_daemon_capabilities(connection, status);
  } catch (common::Error& e) {
    e.context("validate daemon IPC capabilities");
    throw;
  }
  co_return connection;
}

}  // namespace kov::client
