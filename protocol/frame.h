#pragma once
// Frames: a 4-byte big-endian body length, then the body. The helpers and texts
// that the connection code (client/) uses to read and write them; no I/O here.
//
// A body above MAX_MESSAGE_BYTES is refused
// on write as on read ("message too large: {} bytes (max 16777216)" under "encode request"), so
// nothing is ever framed with a wrapped 32-bit length.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kov::protocol {

inline constexpr std::uint32_t MAX_MESSAGE_BYTES = 16'777'216;
inline constexpr std::size_t kLengthPrefixBytes = 4;

// Context texts of the connection code.
inline constexpr std::string_view kEncodeRequest = "encode request";
inline constexpr std::string_view kWriteToSocket = "write to socket";
inline constexpr std::string_view kReadLengthPrefix = "read length prefix";
inline constexpr std::string_view kReadMessageBody = "read message body";
inline constexpr std::string_view kDeserializeMessage = "deserialize message";
inline constexpr std::string_view kEarlyEof = "early eof";

// "message too large: {} bytes (max 16777216)".
std::string message_too_large(std::uint64_t length);

std::array<std::uint8_t, 4> encode_length_prefix(std::uint32_t length);
std::uint32_t decode_length_prefix(const std::array<std::uint8_t, 4>& prefix);

// The check before any allocation: throws common::Error(message_too_large) above the limit.
void check_frame_length(std::uint64_t length);

// One buffer holding the length prefix and the body, ready for a single write. Throws
// common::Error("message too large: ...") for a body above MAX_MESSAGE_BYTES (the caller adds
// "encode request"; encode_message_frame in envelope.h does both).
std::string frame_body(std::string_view body);

}  // namespace kov::protocol
