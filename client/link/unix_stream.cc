/*
 * Connects a non-blocking Unix socket inside a coroutine and adapts it to DaemonStream, with
 * failures thrown as exceptions. open_unix_stream starts the connect with an address from
 * raw_address, waits if the connect is still pending, and hands the socket to a UnixStream that
 * owns it from then on. unix_endpoint uses the same raw_address, so both apply one set of name
 * rules. Opening does not call check_daemon_peer: the caller has to, on the connected stream and
 * before the first write.
 */
#include "client/link/unix_stream.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <asio/buffer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "client/config/path_display.h"
#include "client/link/io_error.h"
#include "common/error.h"
#include "common/os_error.h"
#include "common/use_tuple.h"

namespace kov::client {
namespace {

using common::use_tuple;

// The kernel takes the end of an abstract name from len, since zero bytes are ordinary characters
// there.
struct RawAddress {
  sockaddr_un addr{};
  socklen_t len = 0;
};

// Builds the address; an abstract name (leading zero byte) may use all 107 remaining bytes.
RawAddress raw_address(const std::string& path) {
  RawAddress out;
  out.addr.sun_family = AF_UNIX;
  const size_t max = sizeof(out.addr.sun_path) - 1;  // 107
  if (!path.empty() && path[0] == '\0') {
    // The leading zero byte is not counted: a path of 108 bytes, zero included, passes as 107 and
    // fills sun_path exactly, while 109 is refused before the copy could run past it.
    if (path.size() - 1 > max) throw common::Error("path must be shorter than SUN_LEN");
    std::memcpy(out.addr.sun_path, path.data(), path.size());
    out.len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    return out;
  }
  if (path.find('\0') != std::string::npos)
    throw common::Error("paths must not contain interior null bytes");
  if (path.size() > max) throw common::Error("path must be shorter than SUN_LEN");
  std::memcpy(out.addr.sun_path, path.data(), path.size());
  // A file-system name counts its closing zero, already present because addr starts zeroed:
  // "/tmp/a" gives the offset of sun_path plus 6 plus 1. An empty path adds nothing.
  out.len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() +
                                   (path.empty() ? 0 : 1));
  return out;
}

// Starts connecting `fd` (non-blocking): true when connected at once, false when the connection is
// in progress. The address stays out of the caller's coroutine frame.
bool start_connect(int fd, const std::string& path) {
  RawAddress raw = raw_address(path);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&raw.addr), raw.len) == 0) return true;
  if (errno != EINPROGRESS && errno != EAGAIN) throw common::os_error(errno);
  return false;
}

}  // namespace

void check_daemon_peer(UnixStream& stream, const std::string& path) {
  const int fd = stream.socket().native_handle();
  ucred cred{};
  socklen_t len = sizeof cred;
  // The kernel supplies these credentials, so the answer does not rest on anything the daemon
  // says.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    throw common::os_error_with_context("read daemon peer credentials", errno);
  const uid_t ours = geteuid();
  if (cred.uid != ours && cred.uid != 0) {
    throw common::Error(fmt::format(
        "refusing daemon socket {}: its daemon runs as uid {}, not as this user (uid {}) or root",
        display_path(path), cred.uid, ours));
  }
}

asio::local::stream_protocol::endpoint unix_endpoint(const std::string& path) {
  RawAddress raw = raw_address(path);
  asio::local::stream_protocol::endpoint ep;
  std::memcpy(ep.data(), &raw.addr, raw.len);
  ep.resize(raw.len);
  return ep;
}

UnixStream::UnixStream(asio::local::stream_protocol::socket socket) : socket_(std::move(socket)) {}

asio::awaitable<size_t> UnixStream::read(std::span<uint8_t> buf) {
  auto [ec, n] = co_await socket_.async_read_some(asio::buffer(buf.data(), buf.size()), use_tuple);
  // An orderly close by the daemon is a result, 0; other failures throw.
  if (ec == asio::error::eof) co_return 0;
  if (ec) throw stream_error(ec);
  co_return n;
}

// May take fewer bytes than offered; the caller goes on from the returned count.
asio::awaitable<size_t> UnixStream::write(ByteSpan buf) {
  auto [ec, n] = co_await socket_.async_write_some(asio::buffer(buf.data(), buf.size()), use_tuple);
  if (ec) throw stream_error(ec);
  co_return n;
}

// This class buffers nothing, so there is nothing to push out.
asio::awaitable<void> UnixStream::flush() {
  co_return;
}

asio::awaitable<void> UnixStream::shutdown() {
  std::error_code ec;
  // Ends the sending direction only; reads can still collect what the daemon sends.
  socket_.shutdown(asio::socket_base::shutdown_send, ec);
  if (ec) throw stream_error(ec);
  co_return;
}

// Gathers the pieces into one write without joining them. The count covers the whole sequence and
// may end inside a piece: with pieces of 4 and 10 bytes, 6 means the first and 2 bytes of the
// second.
asio::awaitable<size_t> UnixStream::write_buffers(std::span<const ByteSpan> bufs) {
  std::vector<asio::const_buffer> list;
  list.reserve(bufs.size());
  for (const auto& b : bufs) list.emplace_back(b.data(), b.size());
  auto [ec, n] = co_await socket_.async_write_some(list, use_tuple);
  if (ec) throw stream_error(ec);
  co_return n;
}

asio::awaitable<std::unique_ptr<UnixStream>> open_unix_stream(const std::string& path) {
  auto executor = co_await asio::this_coro::executor;
  const std::string context = fmt::format("connect to {}", display_path(path));
  asio::local::stream_protocol::socket socket(executor);
  try {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw common::os_error(errno);
    // From here the socket object owns fd and closes it when a later step throws.
    socket.assign(asio::local::stream_protocol(), fd);
    if (!start_connect(fd, path)) {
      auto [ec] = co_await socket.async_wait(asio::socket_base::wait_write, use_tuple);
      if (ec) throw io_error(ec);
      // Becoming writable only says that the attempt is over; SO_ERROR tells how it ended, 0 for
      // connected, otherwise the errno of the failure.
      int pending = 0;
      socklen_t len = sizeof pending;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &len) != 0) throw common::os_error(errno);
      if (pending != 0) throw common::os_error(pending);
    }
  } catch (common::Error& e) {
    e.context(context);
    throw;
  }
  co_return std::make_unique<UnixStream>(std::move(socket));
}

}  // namespace kov::client
