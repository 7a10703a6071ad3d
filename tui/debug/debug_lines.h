#pragma once
// The line framing of the debug socket: one compact JSON object and a line feed per message.
// The reader hands out lines without their "\n" (and a "\r" just before it); the writers build a
// message whole, then write its text and its line feed.

#include <asio/awaitable.hpp>
#include <asio/local/stream_protocol.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "common/error.h"
#include "tui/debug/frame_event.h"
#include "tui/debug/request.h"
#include "tui/debug/response.h"

namespace kov::tui::debug {

using DebugSocket = asio::local::stream_protocol::socket;

// What read_line(max_bytes) gives for a line of more than max_bytes before its "\n".
struct LineTooLong {};

// Reads lines from a socket through a buffer of 8192 bytes.
class LineReader {
 public:
  explicit LineReader(DebugSocket& socket) : socket_(socket) {}

  // The next line; none at the end of the stream (a last line without "\n" still counts).
  // Throws the read error, or "stream did not contain valid UTF-8" for a line that is not UTF-8.
  // Lines have no length limit.
  asio::awaitable<std::optional<std::string>> read_line();

  // The same, but a line of more than `max_bytes` before its "\n" is LineTooLong as soon as
  // that many have come; the rest of it is skipped up to its "\n" without being kept (the next
  // call goes on after it), so the reader never holds much more than `max_bytes`.
  asio::awaitable<std::variant<std::optional<std::string>, LineTooLong>> read_line(
      std::size_t max_bytes);

 private:
  DebugSocket& socket_;
  std::string buffer_;
  std::size_t start_ = 0;    // first byte of buffer_ not yet handed out
  std::size_t scanned_ = 0;  // bytes from start_ known to hold no "\n"
  bool eof_ = false;
  bool skipping_ = false;  // within a line that was too long, up to its "\n"
};

// A socket operation's failure as this project words OS errors ("{text} (os error {n})").
common::Error socket_error(const std::error_code& ec);

// Error contexts: "encode debug request", "write debug request", "write debug request newline".
asio::awaitable<void> write_debug_request(DebugSocket& socket, const TuiDebugRequest& request);
// Error contexts: "encode debug response", "write debug response", "write debug newline".
asio::awaitable<void> write_debug_response(DebugSocket& socket, const TuiDebugResponse& response);
// Error contexts: "encode debug event", "write event", "write event newline".
asio::awaitable<void> write_frame_event(DebugSocket& socket, const TuiDebugFrameEvent& event);

}  // namespace kov::tui::debug
