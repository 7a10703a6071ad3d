#include "client/link/frame_reader.h"

#include <array>
#include <cstring>
#include <span>
#include <string>

#include "client/link/io_error.h"
#include "common/error.h"
#include "protocol/frame.h"

namespace kov::client {

FrameReader::FrameReader() : buffer_(kInitialCapacity) {}

asio::awaitable<void> FrameReader::fill(DaemonStream& stream, size_t count,
                                        std::string_view context) {
  if (end_ - begin_ >= count) co_return;
  // Room for `count` bytes from begin_: move the unread bytes to the front, grow when needed.
  if (buffer_.size() - begin_ < count) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    if (buffer_.size() < count) buffer_.resize(count);
  }
  try {
    while (end_ - begin_ < count) {
      const size_t n = co_await stream.read(std::span<uint8_t>(
          reinterpret_cast<uint8_t*>(buffer_.data() + end_), buffer_.size() - end_));
      if (n == 0) throw early_eof();
      end_ += n;
    }
  } catch (common::Error& error) {
    error.context(std::string(context));
    throw;
  }
}

asio::awaitable<std::string_view> FrameReader::next_body(DaemonStream& stream) {
  if (begin_ == end_) begin_ = end_ = 0;
  co_await fill(stream, protocol::kLengthPrefixBytes, protocol::kReadLengthPrefix);
  std::array<std::uint8_t, 4> prefix;
  std::memcpy(prefix.data(), buffer_.data() + begin_, prefix.size());
  const std::uint32_t length = protocol::decode_length_prefix(prefix);
  protocol::check_frame_length(length);
  begin_ += prefix.size();
  co_await fill(stream, length, protocol::kReadMessageBody);
  const std::string_view body(buffer_.data() + begin_, length);
  begin_ += length;
  co_return body;
}

}  // namespace kov::client
