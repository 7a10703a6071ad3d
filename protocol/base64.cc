/*
 * Writes the Base64 text between quotes without escaping, since its alphabet holds no character
 * that JSON must escape, and refuses non-string values before decoding.
 */
#include "protocol/base64.h"

#include "protocol/decode_error.h"

namespace kov::protocol {

void write_base64_string(std::string& out, std::span<const std::uint8_t> bytes) {
  out += '"';
  base64_encode(out, bytes);
  out += '"';
}

std::vector<std::uint8_t> deserialize_base64_bytes(const json::Value& value) {
  if (value.type != json::Type::string) throw invalid_type(value, "a string");
  return base64_decode(value.string);
}

}  // namespace kov::protocol
