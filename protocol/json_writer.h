#pragma once
// The compact JSON writer: appends to one growable byte buffer, no whitespace.

#include <cstdint>
#include <string>
#include <string_view>

namespace kov::protocol {

// Appends one JSON string, quotes included, escaping exactly 0x22, 0x5C and 0x00-0x1F.
void write_json_string(std::string& out, std::string_view text);
void write_u64(std::string& out, std::uint64_t value);
void write_i64(std::string& out, std::int64_t value);
inline void write_bool(std::string& out, bool value) {
  out += value ? "true" : "false";
}
inline void write_null(std::string& out) {
  out += "null";
}

}  // namespace kov::protocol
