#pragma once
// Bytes on the wire: a JSON string of standard padded Base64 (common/base64.h, whose functions are
// named here too for the protocol's code).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/base64.h"
#include "protocol/json_value.h"

namespace kov::protocol {

using common::base64_decode;
using common::base64_decode_into;
using common::base64_decoded_capacity;
using common::base64_encode;

// Appends bytes as a JSON string of standard padded Base64.
void write_base64_string(std::string& out, std::span<const std::uint8_t> bytes);
// Decodes a buffered value as `bytes`: a JSON string holding canonical Base64.
std::vector<std::uint8_t> deserialize_base64_bytes(const json::Value& value);

}  // namespace kov::protocol
