/*
 * Converts between body lengths and their four-byte prefix, and builds whole frames in memory;
 * both directions share one size limit and one error text.
 */
#include "protocol/frame.h"

#include <fmt/format.h>

#include <cstring>

#include "common/error.h"

namespace kov::protocol {

std::string message_too_large(std::uint64_t length) {
  return fmt::format("message too large: {} bytes (max {})", length, MAX_MESSAGE_BYTES);
}

// High byte first: 258 becomes 00 00 01 02.
std::array<std::uint8_t, 4> encode_length_prefix(std::uint32_t length) {
  return {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
          static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

std::uint32_t decode_length_prefix(const std::array<std::uint8_t, 4>& p) {
  // Widening comes before the shift: a bare byte would promote to signed int, and 0x80 shifted by
  // 24 reaches its sign bit.
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

void check_frame_length(std::uint64_t length) {
  // A length of exactly 16777216 passes; 16777217 throws.
  if (length > MAX_MESSAGE_BYTES) throw common::Error(message_too_large(length));
}

std::string frame_body(std::string_view body) {
  if (body.size() > MAX_MESSAGE_BYTES) {
    throw common::Error(message_too_large(body.size()));
  }
  std::string frame;
  frame.resize(kLengthPrefixBytes + body.size());
  // The narrowing cast loses nothing, as the size was checked above.
  auto prefix = encode_length_prefix(static_cast<std::uint32_t>(body.size()));
  std::memcpy(frame.data(), prefix.data(), prefix.size());
  std::memcpy(frame.data() + kLengthPrefixBytes, body.data(), body.size());
  return frame;
}

}  // namespace kov::protocol
