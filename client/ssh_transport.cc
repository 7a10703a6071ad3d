/*
 * Throws a common::Error once awaited; the co_return is what makes the function a coroutine.
 */
#include "client/ssh_transport.h"

#include "common/error.h"

namespace kov::client {

asio::awaitable<SshConnection> connect_ssh(const SshProfile&) {
  throw common::Error("the ssh transport is not available yet");
  co_return SshConnection{Connection(nullptr), {}};
}

}  // namespace kov::client
