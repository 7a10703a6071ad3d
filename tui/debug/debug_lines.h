#pragma once
// The line framing of the debug socket: one compact JSON object and a line feed per message.
// The reader hands out lines without their "\n" (and a "\r" just before it); the writers build a
// message whole, then write its text and its line feed.

#include <asio/awaitable.hpp>
#include <asio/local/stream_protocol.hpp>
#include <optional>
#include <string>
#include <system_error>

#include "common/error.h"
#include "tui/debug/frame_event.h"
#include "tui/debug/request.h"
#include "tui/debug/response.h"

namespace kov::tui::debug {

using DebugSocket = asio::local::stream_protocol::socket;

// Reads lines from a socket through a buffer of 8192 bytes. Lines have no length limit.
class LineReader {
 public:
  explicit LineReader(DebugSocket& socket) : socket_(socket) {}

  // The next line; none at the end of the stream (a last line without "\n" still counts).
  // Throws the read error, or "stream did not contain valid UTF-8" for a line that is not UTF-8.
  asio::awaitable<std::optional<std::string>> read_line();

 private:
  DebugSocket& socket_;
  std::string buffer_;
  std::size_t start_ = 0;    // first byte of buffer_ not yet handed out
  std::size_t scanned_ = 0;  // bytes from start_ known to hold no "\n"
  bool eof_ = false;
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
