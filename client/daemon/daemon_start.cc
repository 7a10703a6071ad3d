#include "client/daemon/daemon_start.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "client/config/path_display.h"
#include "client/daemon/daemon_command.h"
#include "client/daemon/daemon_executable.h"
#include "client/daemon/lifecycle_output.h"
#include "client/daemon/socket_directory.h"
#include "client/link/connect_unix.h"
#include "client/link/unix_stream.h"
#include "common/error.h"
#include "common/logging.h"
#include "common/os_error.h"

namespace kov::client {
namespace {

// A connection when the daemon answers and passes the handshake and validation; any failure
// counts as no daemon, except a daemon of another user, which is refused with its own error.
asio::awaitable<std::optional<Connection>> probe(const std::string& socket_path) {
  std::unique_ptr<UnixStream> stream;
  try {
    stream = co_await open_unix_stream(socket_path);
  } catch (const std::exception&) {
  }
  if (!stream) co_return std::nullopt;
  check_daemon_peer(*stream, socket_path);
  std::optional<Connection> connection(std::in_place, std::move(stream));
  bool usable = true;
  try {
    co_await introduce_and_validate(*connection);
  } catch (const std::exception&) {
    usable = false;
  }
  if (!usable) connection.reset();
  co_return connection;
}

// The `kov-shell` directory that holds the socket, created for the daemon with mode 0700 when
// it does not exist yet. A missing parent is left to the daemon, which makes the whole path; any
// other failure ends the start: "create socket directory {}" over the OS error. A directory that
// exists must be a real directory of ours that nobody else may write (check_socket_directory)
// before a daemon is started into it. What makes a running daemon trusted is still the
// peer-credential check before the Handshake (check_daemon_peer), on every connection.
void prepare_socket_directory(const std::string& socket_path) {
  const std::filesystem::path directory = std::filesystem::path(socket_path).parent_path();
  if (directory.filename() != "kov-shell") return;
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST && errno != ENOENT) {
    throw common::os_error_with_context(
        fmt::format("create socket directory {}", display_path(directory)), errno);
  }
  check_socket_directory(directory);
}

}  // namespace

asio::awaitable<std::optional<Connection>> ensure_local_daemon(const std::string& socket_path,
                                                               const Environment& env) {
  if (std::optional<Connection> running = co_await probe(socket_path)) {
    common::log_event(common::LogLevel::Info, kLifecycleLogTarget, "kovd already running");
    co_return std::move(running);
  }
  common::log_event(common::LogLevel::Info, kLifecycleLogTarget,
                    "kovd not running, attempting to start");

  std::optional<common::Error> start_failure;
  try {
    prepare_socket_directory(socket_path);
    run_daemon_command(daemon_executable_candidates(env), {"start", "--socket", socket_path},
                       "start", socket_path);
  } catch (const common::Error& error) {
    start_failure = error;
  }
  if (start_failure) {
    const std::string text = common::one_line(*start_failure);
    common::log_event(common::LogLevel::Warn, kLifecycleLogTarget, "failed to run kovd start",
                      {{"error", text}});
    write_stderr(fmt::format("kov: failed to auto-start kovd for {}:\n{}\n",
                             display_path(socket_path), text));
    co_return std::nullopt;
  }

  asio::steady_timer timer(co_await asio::this_coro::executor);
  std::chrono::milliseconds delay = kFirstStartProbeDelay;
  for (int attempt = 0; attempt < kStartProbeCount; ++attempt) {
    timer.expires_after(delay);
    co_await timer.async_wait(asio::use_awaitable);
    if (std::optional<Connection> connection = co_await probe(socket_path)) {
      common::log_event(common::LogLevel::Info, kLifecycleLogTarget, "connected after auto-start");
      co_return std::move(connection);
    }
    delay *= 2;
  }
  common::log_event(common::LogLevel::Warn, kLifecycleLogTarget,
                    "kovd did not start in time, entering offline mode");
  co_return std::nullopt;
}

}  // namespace kov::client
