/*
 * Cuts the socket's byte stream into lines and sends messages as lines. Reading works on one
 * buffer kept between calls: start_ moves past each line handed out, and what one read brought
 * beyond that line serves the next call before the socket is read again. An overlong line turns on
 * skipping_, which outlives the call that reported it. Writing encodes the whole message first,
 * then sends the text and the line feed as two writes, each failure carrying its own context.
 */
#include "tui/debug/debug_lines.h"

#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <limits>

#include "common/error.h"
#include "common/os_error.h"
#include "common/use_tuple.h"
#include "common/utf8.h"

namespace kov::tui::debug {
namespace {

using common::use_tuple;
constexpr std::size_t kReadChunk = 8192;

struct LineContexts {
  const char* encode;
  const char* write;
  const char* newline;
};

asio::awaitable<void> write_all(DebugSocket& socket, std::string_view bytes, const char* context) {
  auto [ec, n] =
      co_await asio::async_write(socket, asio::buffer(bytes.data(), bytes.size()), use_tuple);
  (void)n;
  if (ec) throw socket_error(ec).context(context);
}

// The text is built before anything is written. (Arguments are plain values: the coroutine
// frame keeps copies, never references to temporaries of the caller.)
asio::awaitable<void> write_line(DebugSocket& socket, std::string text, LineContexts contexts) {
  // `text` lives in this coroutine's frame, so the view given to write_all stays valid across the
  // suspension.
  co_await write_all(socket, text, contexts.write);
  co_await write_all(socket, "\n", contexts.newline);
}

template <class Encode>
std::string encode_line(const char* context, Encode encode) {
  return common::with_context(context, encode);
}

}  // namespace

common::Error socket_error(const std::error_code& ec) {
  // Only system codes are errno values; asio's own, such as end of file, belong to another
  // category and keep their message.
  if (ec.category() == asio::error::get_system_category() ||
      ec.category() == std::system_category()) {
    return common::os_error(ec.value());
  }
  return common::Error(ec.message());
}

asio::awaitable<std::optional<std::string>> LineReader::read_line() {
  // No length exceeds this limit, so LineTooLong cannot come back and std::get finds the string
  // alternative.
  co_return std::get<std::optional<std::string>>(
      co_await read_line(std::numeric_limits<std::size_t>::max()));
}

asio::awaitable<std::variant<std::optional<std::string>, LineTooLong>> LineReader::read_line(
    std::size_t max_bytes) {
  for (;;) {
    if (skipping_) {
      const std::size_t lf = buffer_.find('\n', start_);
      start_ = lf == std::string::npos ? buffer_.size() : lf + 1;
      skipping_ = lf == std::string::npos;
    }
    const std::size_t lf = skipping_ ? std::string::npos : buffer_.find('\n', start_ + scanned_);
    // At the end of the stream a non-empty rest counts as a line, but "a\n" gives one line, not a
    // second empty one.
    if (!skipping_ && (lf != std::string::npos || (eof_ && start_ < buffer_.size()))) {
      const std::size_t stop = lf == std::string::npos ? buffer_.size() : lf;
      const std::size_t next = lf == std::string::npos ? buffer_.size() : lf + 1;
      // Measured before the "\r" is dropped: with a limit of 4, "abcd\r\n" is 5 bytes and too
      // long. The line's end is already here, so no skipping is needed.
      if (stop - start_ > max_bytes) {
        start_ = next;
        scanned_ = 0;
        co_return LineTooLong{};
      }
      std::string line = buffer_.substr(start_, stop - start_);
      start_ = next;
      scanned_ = 0;
      if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
      // start_ is already past this line, so a call after the throw goes on with the next one.
      if (!common::is_valid_utf8(line)) throw common::Error("stream did not contain valid UTF-8");
      co_return line;
    }
    // Exactly max_bytes without a line feed is not refused yet, as the next byte may be the "\n".
    if (!skipping_ && buffer_.size() - start_ > max_bytes) {
      // Too long already: what came of it is dropped, and the rest is skipped as it comes.
      std::string().swap(buffer_);
      start_ = 0;
      scanned_ = 0;
      skipping_ = true;
      co_return LineTooLong{};
    }
    if (eof_) co_return std::nullopt;
    // Keep the unfinished line only, then read more behind it.
    buffer_.erase(0, start_);
    start_ = 0;
    // With "ab\ncd" buffered and "ab" handed out, "cd" moves to the front and scanned_ becomes 2,
    // so the next search starts at the new bytes.
    scanned_ = buffer_.size();
    const std::size_t old = buffer_.size();
    buffer_.resize(old + kReadChunk);
    auto [ec, n] =
        co_await socket_.async_read_some(asio::buffer(buffer_.data() + old, kReadChunk), use_tuple);
    // Cut back before the error is looked at, or the unread part of the chunk would pass for
    // received bytes at the end of the stream.
    buffer_.resize(old + n);
    if (ec == asio::error::eof) {
      eof_ = true;
    } else if (ec) {
      throw socket_error(ec);
    }
  }
}

asio::awaitable<void> write_debug_request(DebugSocket& socket, const TuiDebugRequest& request) {
  std::string text =
      encode_line("encode debug request", [&] { return encode_debug_request(request); });
  co_await write_line(
      socket, std::move(text),
      {"encode debug request", "write debug request", "write debug request newline"});
}

asio::awaitable<void> write_debug_response(DebugSocket& socket, const TuiDebugResponse& response) {
  std::string text =
      encode_line("encode debug response", [&] { return encode_debug_response(response); });
  co_await write_line(socket, std::move(text),
                      {"encode debug response", "write debug response", "write debug newline"});
}

asio::awaitable<void> write_frame_event(DebugSocket& socket, const TuiDebugFrameEvent& event) {
  std::string text = encode_line("encode debug event", [&] { return encode_frame_event(event); });
  co_await write_line(socket, std::move(text),
                      {"encode debug event", "write event", "write event newline"});
}

}  // namespace kov::tui::debug
