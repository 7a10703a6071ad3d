#pragma once
// Shared by the daemon-link tests: the stand-in daemon on a temporary socket with a scenario and
// a request log, a runtime thread like kov-tui's, and waiting for channel items with a deadline.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/link/connect_unix.h"
#include "client/link/connection.h"
#include "client/link/unix_stream.h"
#include "common/chan.h"
#include "common/process.h"
#include "common/search_path.h"
#include "protocol/frame.h"
#include "tests/client/test_support.h"

namespace kov::client::testing {

using namespace std::chrono_literals;

inline std::string standin_program() {
  return std::string(KOV_BIN_DIR) + "/kovd";
}

// `kovd serve` on `socket_path` with the scenario (JSON text), logging every request it gets.
class StandIn {
 public:
  StandIn(const TempDir& dir, std::string scenario = "{}", std::string name = "kovd.sock")
      : socket_path(dir.str(name)),
        log_path(dir.str(name + ".log")),
        scenario_path(dir.write(name + ".scenario.json", scenario).string()) {}
  ~StandIn() { stop(); }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // The variables that make a kovd use this scenario and log.
  std::vector<std::pair<std::string, std::string>> daemon_env() const {
    return {{"KOVD_SCENARIO", scenario_path}, {"KOVD_REQUEST_LOG", log_path}};
  }

  void start() {
    // The system's interpreter when there is one: a version manager's shim on PATH can cost
    // seconds per start.
    const bool system_python = common::is_executable_file("/usr/bin/python3");
    std::vector<std::string> args = {"serve", "--socket", socket_path};
    if (system_python) args.insert(args.begin(), standin_program());
    common::Command command{.program = system_python ? "/usr/bin/python3" : standin_program(),
                            .args = args,
                            .in = common::StdioMode::Null,
                            .out = common::StdioMode::Null,
                            .err = common::StdioMode::Inherit,
                            .env_overrides = daemon_env()};
    child_ = common::spawn(command);
    running_ = true;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!answers()) {
      if (std::chrono::steady_clock::now() > deadline) FAIL() << "kovd serve did not listen";
      std::this_thread::sleep_for(10ms);
    }
  }

  void stop() {
    if (!running_) return;
    ::kill(child_.pid(), SIGTERM);
    child_.wait();
    running_ = false;
    ::unlink(socket_path.c_str());
  }

  bool answers() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto endpoint = unix_endpoint(socket_path);
    const bool ok = ::connect(fd, endpoint.data(), endpoint.size()) == 0;
    ::close(fd);
    return ok;
  }

  // (id, payload variant) of every request received, in order.
  std::vector<std::pair<unsigned, std::string>> requests() const {
    std::vector<std::pair<unsigned, std::string>> out;
    std::ifstream in(log_path);
    static const std::regex id(R"re("id":(\d+))re");
    static const std::regex payload(R"re("payload":\{"([A-Za-z]+)")re");
    for (std::string line; std::getline(in, line);) {
      std::smatch i, p;
      std::regex_search(line, i, id);
      std::regex_search(line, p, payload);
      out.emplace_back(i.empty() ? 0u : std::stoul(i[1]), p.empty() ? "?" : p[1].str());
    }
    return out;
  }

  // The payload variants received, in order.
  std::vector<std::string> request_names() const {
    std::vector<std::string> names;
    for (auto& [id, name] : requests()) names.push_back(name);
    return names;
  }

  const std::string socket_path;
  const std::string log_path;
  const std::string scenario_path;

 private:
  common::Child child_;
  bool running_ = false;
};

// Stops a daemon that `kovd start` or `restart` detached for `socket_path` (its pid is in
// `{socket_path}.pid`) and waits until it has cleaned up.
inline void kill_detached_daemon(const std::string& socket_path) {
  std::ifstream in(socket_path + ".pid");
  pid_t pid = 0;
  if (!(in >> pid) || pid <= 0) return;
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::filesystem::exists(socket_path + ".pid") &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
}

// The daemon's end of a socket pair whose other end is a client Connection: it reads the frames
// the client wrote when the test asks, never before.
class SocketPeer {
 public:
  SocketPeer() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
    client_fd_ = fds[0];
    fd_ = fds[1];
  }
  ~SocketPeer() {
    close();
    if (client_fd_ >= 0) ::close(client_fd_);
  }

  Connection connection(asio::io_context& io) {
    asio::local::stream_protocol::socket socket(io);
    socket.assign(asio::local::stream_protocol(), std::exchange(client_fd_, -1));
    return Connection(std::make_unique<UnixStream>(std::move(socket)));
  }

  // The request ids of the next `count` frames, waiting at most 10 s for them.
  std::vector<std::uint32_t> frame_ids(size_t count) {
    std::vector<std::uint32_t> ids;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ids.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      char buf[65536];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      pending_.append(buf, static_cast<size_t>(n));
      while (pending_.size() >= 4) {
        auto b = [&](int i) {
          return static_cast<std::uint32_t>(static_cast<uint8_t>(pending_[i]));
        };
        const std::uint32_t length = (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
        if (pending_.size() < 4 + length) break;
        auto message = protocol::deserialize_message(std::string_view(pending_).substr(4, length));
        ids.push_back(std::get<protocol::Request>(message).id);
        pending_.erase(0, 4 + length);
      }
    }
    return ids;
  }

  // Writes FgOutput events from the daemon of about 6 KiB each, their attachment ids from 1 up,
  // until the socket takes no more at once; returns how many were written whole. A frame cut by
  // a full socket is finished. (Frames this large keep far more in the socket than one read of
  // the client takes.)
  std::uint32_t write_until_full() {
    const std::string data(6 * 1024, 'A');
    std::uint32_t id = 0;
    for (;;) {
      const std::string body =
          R"({"type":"event","payload":{"FgOutput":{"id":"J1","attachment_id":)" +
          std::to_string(id + 1) + R"(,"data":")" + data + R"("}}})";
      const std::string frame = protocol::frame_body(body);
      const ssize_t n = ::send(fd_, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) return id;
      ++id;
      for (size_t sent = static_cast<size_t>(n); sent < frame.size();) {
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 10000);
        const ssize_t more = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (more <= 0) std::abort();
        sent += static_cast<size_t>(more);
      }
    }
  }

  // True when the socket would take more from the daemon now.
  bool writable() {
    pollfd p{fd_, POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1;
  }

  // True once the client wrote something that was not read yet.
  bool readable(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(timeout.count())) == 1;
  }

  // True when the client closed its end and everything was read.
  bool at_end() {
    char byte;
    return ::recv(fd_, &byte, 1, MSG_DONTWAIT) == 0;
  }

  void close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int client_fd_ = -1;
  int fd_ = -1;
  std::string pending_;
};

// An io_context run by its own thread, like kov-tui's runtime.
class Runtime {
 public:
  Runtime() : guard_(asio::make_work_guard(io)), thread_([this] { io.run(); }) {}
  ~Runtime() {
    guard_.reset();
    io.stop();
    thread_.join();
  }

  // Runs `task` on the runtime and waits for its result; its Error is thrown here again.
  template <class T>
  T run(asio::awaitable<T> task) {
    // The result travels as plain values: co_spawn needs a default-constructible result, and an
    // exception handed across threads inside the future reads as a race to ThreadSanitizer
    // (the exception's reference count lives in the uninstrumented runtime library).
    struct Outcome {
      std::optional<T> value;
      std::vector<std::string> error;
    };
    auto wrapped = [](asio::awaitable<T> t) -> asio::awaitable<Outcome> {
      // No temporaries around the co_await: g++ 12 mishandles them.
      Outcome out;
      try {
        T value = co_await std::move(t);
        out.value.emplace(std::move(value));
      } catch (const common::Error& e) {
        out.error = e.messages();
      }
      co_return out;
    };
    Outcome outcome = asio::co_spawn(io, wrapped(std::move(task)), asio::use_future).get();
    if (outcome.value) return std::move(*outcome.value);
    common::Error error(outcome.error.back());
    for (auto it = outcome.error.rbegin() + 1; it != outcome.error.rend(); ++it) error.context(*it);
    throw error;
  }

  asio::io_context io;

 private:
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::thread thread_;
};

// The next item, waiting at most `timeout`.
template <class T>
std::optional<T> next_within(common::Receiver<T>& rx, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto item = rx.try_recv()) return item;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(2ms);
  }
}

}  // namespace kov::client::testing
