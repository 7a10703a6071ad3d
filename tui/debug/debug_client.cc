/*
 * Runs one debug command against a socket: connect, send the request, then either print a single
 * answer or follow a stream of frames. The kind of request body picks the road, and the answer's
 * own type decides what is printed. Both roads decode a response first and turn an error answer
 * into an exception. Failures gain a context naming the step on their way up.
 */
#include "tui/debug/debug_client.h"

#include <fmt/format.h>
#include <unistd.h>

#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <string_view>

#include "client/config/path_display.h"
#include "client/link/unix_stream.h"
#include "common/error.h"
#include "common/use_tuple.h"
#include "common/white_space.h"
#include "common/write_all.h"
#include "protocol/json_writer.h"
#include "tui/debug/debug_lines.h"

namespace kov::tui::debug {
namespace {

using common::use_tuple;

void write_stdout(std::string_view text) {
  common::with_context("write standard output", [&] { common::write_all(STDOUT_FILENO, text); });
}

asio::awaitable<DebugSocket> connect_debug_socket(const std::string& path) {
  DebugSocket socket(co_await asio::this_coro::executor);
  // Building the endpoint is inside the try as well, so a path it rejects is reported with the
  // same context as a failed connect.
  try {
    const auto endpoint = client::unix_endpoint(path);
    // With use_tuple the error code comes back as a value, to be turned into a common::Error that
    // the handler below can add to.
    auto [ec] = co_await socket.async_connect(endpoint, use_tuple);
    if (ec) throw socket_error(ec);
  } catch (common::Error& e) {
    e.context(fmt::format("connect to debug socket {}", client::display_path(path)));
    throw;
  }
  co_return socket;
}

common::Error debug_error(const TuiDebugError& error) {
  return common::Error(fmt::format("debug error [{}]: {}", error.code, error.message));
}

template <class T>
T decode_or(std::string_view line, const char* context, T (*parse)(std::string_view)) {
  try {
    return parse(line);
  } catch (common::Error& e) {
    e.context(context);
    // A bare throw passes on the same exception object, now carrying the added context.
    throw;
  }
}

asio::awaitable<void> one_shot(DebugSocket& socket, const TuiDebugRequestBody& body) {
  LineReader reader(socket);
  std::optional<std::string> line;
  try {
    line = co_await reader.read_line();
  } catch (common::Error& e) {
    e.context("read debug response");
    throw;
  }
  const TuiDebugResponse response =
      decode_or(line.value_or(""), "decode debug response", &parse_debug_response);
  if (const auto* err = std::get_if<TuiDebugResponseBody::Err>(&response.body.value)) {
    throw debug_error(err->err);
  }
  const TuiDebugOk& ok = std::get<TuiDebugResponseBody::Ok>(response.body.value).ok;
  // Answers that are neither a capture nor a state print nothing, which is how the key and
  // character commands stay silent.
  if (const auto* capture = std::get_if<TuiDebugCapture>(&ok)) {
    const auto* request = std::get_if<TuiDebugRequestBody::Capture>(&body.value);
    if (request && request->styled) {
      // Styled output gets no added newline, even when the plain text has to stand in for it.
      write_stdout(capture->styled.value_or(capture->text));
    } else {
      write_stdout(capture->text + "\n");
    }
  } else if (const auto* state = std::get_if<TuiDebugState>(&ok)) {
    write_stdout(pretty_state(*state) + "\n");
  }
}

// The next line that is not blank; none at the end of the stream.
asio::awaitable<std::optional<std::string>> next_content_line(LineReader& reader) {
  for (;;) {
    std::optional<std::string> line = co_await reader.read_line();
    if (!line) co_return std::nullopt;
    std::string_view trimmed = common::trim_white_space(*line);
    // The copy is needed because `trimmed` only views `line`, which ends with this turn of the
    // loop.
    if (!trimmed.empty()) co_return std::string(trimmed);
  }
}

asio::awaitable<void> subscribe(DebugSocket& socket, bool styled) {
  std::error_code ignored;
  // The request has been sent by now, so only the sending half is closed; frames still arrive on
  // the other. A failure to do so is ignored.
  socket.shutdown(asio::socket_base::shutdown_send, ignored);
  LineReader reader(socket);
  std::optional<std::string> ack = co_await next_content_line(reader);
  if (!ack) throw common::Error("debug subscribe ended before acknowledgement");
  const TuiDebugResponse response =
      decode_or(*ack, "decode subscribe acknowledgement", &parse_debug_response);
  if (const auto* err = std::get_if<TuiDebugResponseBody::Err>(&response.body.value)) {
    throw debug_error(err->err);
  }
  // The server closing the stream ends the loop normally; after the acknowledgement it is not an
  // error.
  while (std::optional<std::string> line = co_await next_content_line(reader)) {
    const TuiDebugFrameEvent event = decode_or(*line, "decode frame event", &parse_frame_event);
    // A frame without styled text falls back to plain text and then does get its newline.
    if (styled && event.styled) {
      write_stdout(*event.styled);
    } else {
      write_stdout(event.text + "\n");
    }
  }
}

// Starts a member line of the pretty state: indent, quoted name, ": ".
void begin_member(std::string& out, std::string_view name) {
  out += "  ";
  protocol::write_json_string(out, name);
  out += ": ";
}

}  // namespace

std::string pretty_state(const TuiDebugState& s) {
  std::string out = "{\n";
  // These three helpers end their member with a comma, so they cannot write the last one;
  // `terminal_height` is written by hand for that reason.
  auto text = [&](std::string_view name, const std::string& value) {
    begin_member(out, name);
    protocol::write_json_string(out, value);
    out += ",\n";
  };
  auto flag = [&](std::string_view name, bool value) {
    begin_member(out, name);
    protocol::write_bool(out, value);
    out += ",\n";
  };
  auto number = [&](std::string_view name, std::uint64_t value) {
    begin_member(out, name);
    protocol::write_u64(out, value);
    out += ",\n";
  };
  text("mode", s.mode);
  text("focus", s.focus);
  text("input", s.input);
  flag("sidebar_visible", s.sidebar_visible);
  flag("connected", s.connected);
  number("job_count", s.job_count);
  number("cron_count", s.cron_count);
  begin_member(out, "active_display_tab");
  if (s.active_display_tab) {
    protocol::write_u64(out, *s.active_display_tab);
  } else {
    protocol::write_null(out);
  }
  out += ",\n";
  begin_member(out, "display_tab_labels");
  // No labels give "[]" on the same line; otherwise each label has its own line, indented by four
  // spaces.
  if (s.display_tab_labels.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (std::size_t i = 0; i < s.display_tab_labels.size(); ++i) {
      out += "    ";
      protocol::write_json_string(out, s.display_tab_labels[i]);
      // Only the last label goes without a comma: of two, the first has i + 1 = 1 < 2 and gets
      // one, the second has 2 < 2 and does not.
      out += i + 1 < s.display_tab_labels.size() ? ",\n" : "\n";
    }
    out += "  ]";
  }
  out += ",\n";
  flag("fg_active", s.fg_active);
  flag("should_quit", s.should_quit);
  number("terminal_width", s.terminal_width);
  begin_member(out, "terminal_height");
  protocol::write_u64(out, s.terminal_height);
  out += "\n}";
  return out;
}

// Both parameters are taken by value so that they live in the coroutine and stay valid across its
// suspensions, whatever becomes of the caller's arguments.
asio::awaitable<void> run_debug_client(std::string socket_path, TuiDebugRequestBody body) {
  DebugSocket socket = co_await connect_debug_socket(socket_path);
  // `body` is passed without a move because it is read again below to choose the road and the
  // output form.
  const TuiDebugRequest request{1, body};
  co_await write_debug_request(socket, request);
  if (const auto* sub = std::get_if<TuiDebugRequestBody::Subscribe>(&body.value)) {
    co_await subscribe(socket, sub->styled);
  } else {
    co_await one_shot(socket, body);
  }
  std::error_code ignored;
  socket.close(ignored);
}

}  // namespace kov::tui::debug
