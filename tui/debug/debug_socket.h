#pragma once
// The debug socket on disk: making room at the path, binding and listening so that nobody else
// can connect in between, and checking who connected.

#include <asio/any_io_executor.hpp>
#include <asio/local/stream_protocol.hpp>
#include <string>

namespace kov::tui::debug {

// Prepares `path` and listens on it (a path starting with a zero byte is an abstract name, which
// has no file). Failures are thrown under one of these contexts:
//   "remove stale debug socket {}"   something at the path that is not a socket (left in place),
//                                    a socket that still answers (in use), or a failed removal;
//                                    a socket that nobody answers on is removed
//   "create debug socket parent {}"  missing parent directories, created with mode 0700
//   "bind debug socket {}"           socket, bind (under umask 0177) or listen failed
//   "chmod debug socket {}"          the file's mode could not be set to 0600
asio::local::stream_protocol::acceptor listen_debug_socket(const asio::any_io_executor& executor,
                                                           const std::string& path);

// True when the connected peer runs as our user or as root: the socket injects keys, so no
// other user may use it.
bool debug_peer_allowed(const asio::local::stream_protocol::socket& socket);

}  // namespace kov::tui::debug
