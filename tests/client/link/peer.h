#pragma once
// A scripted daemon end for connection tests: one side of a socket pair whose frames the test
// writes up front (the client's ids are deterministic), and whose received frames it reads back.

#include <sys/socket.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/use_future.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/link/connection.h"
#include "client/link/unix_stream.h"
#include "common/error.h"

namespace kov::client::testing {

// The context chain of the error `f` throws (outermost first), or {"<no error>"}.
template <class F>
std::vector<std::string> error_chain(F&& f) {
  try {
    f();
  } catch (const common::Error& e) {
    return e.messages();
  }
  return {"<no error>"};
}

class ScriptedPeer {
 public:
  ScriptedPeer() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
    client_fd_ = fds[0];
    peer_fd_ = fds[1];
  }
  ~ScriptedPeer() {
    if (peer_fd_ >= 0) ::close(peer_fd_);
    if (client_fd_ >= 0) ::close(client_fd_);
  }

  // A Connection over the client end (owned by the returned value).
  Connection connection() {
    asio::local::stream_protocol::socket socket(io);
    socket.assign(asio::local::stream_protocol(), client_fd_);
    client_fd_ = -1;
    return Connection(std::make_unique<UnixStream>(std::move(socket)));
  }

  void send_raw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(peer_fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
  }

  static std::string frame(const std::string& body) {
    uint32_t n = static_cast<uint32_t>(body.size());
    std::string out{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                    static_cast<char>(n >> 8), static_cast<char>(n)};
    return out + body;
  }
  void send_frame(const std::string& body) { send_raw(frame(body)); }

  // {"type":"response","id":N,"payload":PAYLOAD}
  void respond(uint32_t id, const std::string& payload) {
    send_frame("{\"type\":\"response\",\"id\":" + std::to_string(id) + ",\"payload\":" + payload +
               "}");
  }

  // Ends the daemon's side of the stream (the client then reads end of stream).
  void close_writes() { ::shutdown(peer_fd_, SHUT_WR); }
  // Closes the daemon's end altogether (what the client sent and nobody read resets the link).
  void close() {
    ::close(peer_fd_);
    peer_fd_ = -1;
  }

  // Every frame body the client wrote so far (non-blocking drain).
  std::vector<std::string> received() {
    std::string data;
    char buf[65536];
    for (;;) {
      ssize_t n = ::recv(peer_fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      data.append(buf, static_cast<size_t>(n));
    }
    pending_ += data;
    std::vector<std::string> bodies;
    while (pending_.size() >= 4) {
      auto b = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(pending_[i])); };
      uint32_t n = (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
      if (pending_.size() < 4 + n) break;
      bodies.push_back(pending_.substr(4, n));
      pending_.erase(0, 4 + n);
    }
    return bodies;
  }

  // Runs one coroutine to completion on this peer's io_context; rethrows its exception.
  template <class T>
  T run(asio::awaitable<T> task) {
    auto future = asio::co_spawn(io, std::move(task), asio::use_future);
    io.restart();
    io.run();
    return future.get();
  }

  asio::io_context io;

 private:
  int client_fd_ = -1;
  int peer_fd_ = -1;
  std::string pending_;
};

}  // namespace kov::client::testing
