#include "tui/debug/debug_server.h"

#include <fmt/format.h>
#include <poll.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/error.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>
#include <variant>
#include <vector>

#include "common/error.h"
#include "common/logging.h"
#include "common/use_tuple.h"
#include "common/white_space.h"
#include "tui/debug/debug_lines.h"
#include "tui/debug/debug_socket.h"
#include "tui/debug/key_token.h"

namespace kov::tui::debug {
namespace {

using Acceptor = asio::local::stream_protocol::acceptor;
using Body = TuiDebugRequestBody;

using common::use_tuple;
constexpr auto kFramePoll = std::chrono::milliseconds(50);
// How long accepting rests after an accept failed for want of descriptors or memory.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
constexpr const char* kLogTarget = "kov_tui::debug_server";
// The longest request line served, far above any real request (a write-chars of a long text is
// a few MiB): a longer one is refused as it comes, so a client cannot fill the memory.
constexpr std::size_t kMaxRequestLine = 16 * 1024 * 1024;

TuiDebugError request_line_too_long() {
  return TuiDebugError{
      kInvalidRequest,
      fmt::format("invalid JSON request: line longer than {} bytes", kMaxRequestLine)};
}

// Whether the client has closed its end (a client that only shut down its writing side, as
// `kov-tui debug subscribe` does, is still there).
bool peer_closed(DebugSocket& socket) {
  pollfd descriptor{socket.native_handle(), 0, 0};
  return ::poll(&descriptor, 1, 0) == 1 && (descriptor.revents & (POLLHUP | POLLERR)) != 0;
}

TuiDebugResponse ok_response(std::uint32_t id, TuiDebugOk ok) {
  return TuiDebugResponse{id, {TuiDebugResponseBody::Ok{std::move(ok)}}};
}

TuiDebugResponse error_response(std::uint32_t id, TuiDebugError error) {
  return TuiDebugResponse{id, {TuiDebugResponseBody::Err{std::move(error)}}};
}

// Sends the keys in order; stops at the first that the run loop no longer takes.
TuiDebugResponse send_keys(std::uint32_t id, const std::vector<term::KeyEvent>& keys,
                           const KeySink& sink) {
  for (const term::KeyEvent& key : keys) {
    if (!sink(key)) return error_response(id, event_loop_unavailable());
  }
  return ok_response(id, debug_ok::Ack{});
}

TuiDebugResponse handle_request(const TuiDebugRequest& request, const TuiDebugSnapshot& snapshot,
                                const KeySink& sink) {
  const std::uint32_t id = request.id;
  const auto& body = request.body.value;
  if (const auto* capture = std::get_if<Body::Capture>(&body)) {
    auto result = read_snapshot_capture(snapshot, capture->styled);
    if (auto* frame = std::get_if<TuiDebugCapture>(&result)) {
      return ok_response(id, std::move(*frame));
    }
    return error_response(id, {kUnavailable, std::get<std::string>(result)});
  }
  if (std::holds_alternative<Body::State>(body)) {
    auto result = read_snapshot_state(snapshot);
    if (auto* state = std::get_if<TuiDebugState>(&result)) {
      return ok_response(id, std::move(*state));
    }
    return error_response(id, {kInternal, std::get<std::string>(result)});
  }
  std::vector<term::KeyEvent> keys;
  if (const auto* send = std::get_if<Body::SendKeys>(&body)) {
    for (const std::string& token : send->keys) {
      auto parsed = parse_key_token(token);
      if (auto* error = std::get_if<KeyTokenError>(&parsed)) {
        return error_response(id, {kInvalidRequest, error->message});
      }
      keys.push_back(std::get<term::KeyEvent>(parsed));
    }
  } else if (const auto* write = std::get_if<Body::WriteChars>(&body)) {
    common::for_each_code_point(write->text, [&](char32_t c, std::size_t, std::size_t) {
      keys.push_back(term::KeyEvent{term::KeyCode::character(c)});
    });
  }
  return send_keys(id, keys, sink);
}

// Writes the reply; false when the connection is gone.
asio::awaitable<bool> reply(DebugSocket& socket, TuiDebugResponse response) {
  try {
    co_await write_debug_response(socket, response);
  } catch (const std::exception&) {
    co_return false;
  }
  co_return true;
}

// After the acknowledgement: a frame event whenever the plain text changed, until a write or a
// capture fails. The snapshot is read at once and then 50 ms after each read (and its write), so
// reads are at least 50 ms apart however often frames are drawn.
asio::awaitable<void> stream_frames(DebugSocket& socket, const TuiDebugSnapshot& snapshot,
                                    bool styled) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  std::string last_text;
  for (;;) {
    // A client that left is noticed at the next poll, not only by a write at the next change.
    if (peer_closed(socket)) co_return;
    auto result = read_snapshot_capture(snapshot, styled);
    auto* capture = std::get_if<TuiDebugCapture>(&result);
    if (!capture) co_return;
    if (capture->text != last_text) {
      last_text = capture->text;
      TuiDebugFrameEvent event{"frame", std::move(capture->text), capture->width, capture->height,
                               std::move(capture->styled)};
      try {
        co_await write_frame_event(socket, event);
      } catch (const std::exception&) {
        co_return;
      }
    }
    timer.expires_after(kFramePoll);
    auto [ec] = co_await timer.async_wait(use_tuple);
    if (ec) co_return;
  }
}

asio::awaitable<void> serve_debug_connection(DebugSocket socket,
                                             std::shared_ptr<TuiDebugSnapshot> snapshot,
                                             KeySink sink) {
  LineReader reader(socket);
  for (;;) {
    std::variant<std::optional<std::string>, LineTooLong> read;
    try {
      read = co_await reader.read_line(kMaxRequestLine);
    } catch (const std::exception&) {
      co_return;
    }
    if (std::holds_alternative<LineTooLong>(read)) {
      if (!co_await reply(socket, error_response(0, request_line_too_long()))) co_return;
      continue;
    }
    std::optional<std::string>& line = std::get<std::optional<std::string>>(read);
    if (!line) co_return;
    if (common::trim_white_space(*line).empty()) continue;

    std::optional<TuiDebugRequest> request;
    std::string refusal;
    try {
      request = parse_debug_request(*line);
    } catch (const common::Error& e) {
      refusal = e.message();
    }
    if (!request) {
      TuiDebugError error{kInvalidRequest, "invalid JSON request: " + refusal};
      if (!co_await reply(socket, error_response(0, std::move(error)))) co_return;
      continue;
    }
    if (const auto* subscribe = std::get_if<Body::Subscribe>(&request->body.value)) {
      const bool styled = subscribe->styled;
      if (!co_await reply(socket, ok_response(request->id, debug_ok::Ack{}))) co_return;
      co_await stream_frames(socket, *snapshot, styled);
      co_return;
    }
    if (!co_await reply(socket, handle_request(*request, *snapshot, sink))) co_return;
  }
}

// An accept that failed for want of descriptors or memory: the connection waits in the backlog
// and the next accept fails the same way until some are freed.
bool out_of_resources(const std::error_code& ec) {
  if (ec.category() != asio::error::get_system_category() &&
      ec.category() != std::system_category()) {
    return false;
  }
  const int value = ec.value();
  return value == EMFILE || value == ENFILE || value == ENOBUFS || value == ENOMEM;
}

asio::awaitable<void> accept_debug_clients(Acceptor acceptor,
                                           common::Receiver<ShutdownSignal> shutdown,
                                           std::shared_ptr<TuiDebugSnapshot> snapshot,
                                           KeySink sink) {
  using namespace asio::experimental::awaitable_operators;
  const auto executor = co_await asio::this_coro::executor;
  asio::steady_timer pause(executor);
  // From an accept that failed for want of resources until one succeeds again, further such
  // failures go unlogged, and each retry waits kAcceptPause instead of failing at once again.
  bool out_of_resources_logged = false;
  for (;;) {
    auto next = co_await (shutdown.ready() || acceptor.async_accept(use_tuple));
    if (next.index() == 0) break;
    auto [ec, socket] = std::get<1>(std::move(next));
    if (ec) {
      const bool resources = out_of_resources(ec);
      if (!resources || !out_of_resources_logged) {
        common::log_event(common::LogLevel::Warn, kLogTarget, "debug server accept failed",
                          {{"error", socket_error(ec).message()}});
      }
      if (resources) {
        out_of_resources_logged = true;
        pause.expires_after(kAcceptPause);
        auto waited = co_await (shutdown.ready() || pause.async_wait(use_tuple));
        if (waited.index() == 0) break;
      }
      continue;
    }
    out_of_resources_logged = false;
    if (!debug_peer_allowed(socket)) {
      common::log_event(common::LogLevel::Warn, kLogTarget,
                        "debug client refused: it runs as another user");
      continue;
    }
    asio::co_spawn(executor, serve_debug_connection(std::move(socket), snapshot, sink),
                   asio::detached);
  }
  std::error_code ignored;
  acceptor.close(ignored);
}

}  // namespace

TuiDebugError event_loop_unavailable() {
  return TuiDebugError{kUnavailable, "kov-tui event loop is not running"};
}

DebugServerHandle start_debug_server(const asio::any_io_executor& executor,
                                     const std::string& socket_path,
                                     std::shared_ptr<TuiDebugSnapshot> snapshot, KeySink keys) {
  Acceptor acceptor = listen_debug_socket(executor, socket_path);
  auto shutdown = common::unbounded_chan<ShutdownSignal>();
  asio::co_spawn(executor,
                 accept_debug_clients(std::move(acceptor), std::move(shutdown.receiver),
                                      std::move(snapshot), std::move(keys)),
                 asio::detached);
  return DebugServerHandle(std::move(shutdown.sender));
}

DebugServerHandle start_debug_server(const asio::any_io_executor& executor,
                                     const std::string& socket_path,
                                     std::shared_ptr<TuiDebugSnapshot> snapshot,
                                     common::Sender<AppEvent> events) {
  KeySink sink = [events](const term::KeyEvent& key) mutable {
    return !events.try_send(AppEvent{app_event::Key{key}});
  };
  return start_debug_server(executor, socket_path, std::move(snapshot), std::move(sink));
}

}  // namespace kov::tui::debug
