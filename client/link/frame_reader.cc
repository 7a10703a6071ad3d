#include "client/link/frame_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>

#include "client/link/io_error.h"
#include "common/error.h"
#include "protocol/frame.h"

namespace kov::client {

FrameReader::FrameReader() = default;

void FrameReader::grow(size_t capacity) {
  std::unique_ptr<char[]> bigger(new char[capacity]);  // uninitialised on purpose
  if (end_ > begin_) std::memcpy(bigger.get(), buffer_.get() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  buffer_ = std::move(bigger);
  capacity_ = capacity;
}

asio::awaitable<void> FrameReader::fill(DaemonStream& stream, size_t count,
                                        std::string_view context) {
  if (end_ - begin_ >= count) co_return;
  if (capacity_ < count) {
    // Twice what is needed, so the next frames of this size come several to a read; frames
    // of output size mean a stream: read in large pieces from then on.
    size_t capacity = std::max({count * 2, capacity_ * 2, kInitialCapacity});
    if (count >= kInitialCapacity) capacity = std::max(capacity, kLargeReadCapacity);
    grow(capacity);
  } else if (capacity_ - begin_ < count || capacity_ - end_ < capacity_ / 4) {
    // Room for `count` bytes from begin_, and for a read of a good size: move the unread
    // bytes (less than one frame) to the front.
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  try {
    while (end_ - begin_ < count) {
      const size_t n = co_await stream.read(
          std::span<uint8_t>(reinterpret_cast<uint8_t*>(buffer_.get() + end_), capacity_ - end_));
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
  std::memcpy(prefix.data(), buffer_.get() + begin_, prefix.size());
  const std::uint32_t length = protocol::decode_length_prefix(prefix);
  protocol::check_frame_length(length);
  begin_ += prefix.size();
  co_await fill(stream, length, protocol::kReadMessageBody);
  const std::string_view body(buffer_.get() + begin_, length);
  begin_ += length;
  co_return body;
}

}  // namespace kov::client
