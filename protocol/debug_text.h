#pragma once
// Debug text of protocol values: the pieces that are not structure. The structural
// rule (records, unions, lists, options) lives in the codec engine (protocol/codec.h), which
// derives the debug text of every declared type; `debug_text(value)` there is the entry point.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kov::protocol {

// Appends the text between double quotation marks with the debug-text escapes.
void append_debug_string(std::string& out, std::string_view text);
// Appends bytes as a list of decimal numbers: "[104, 105]".
void append_debug_bytes(std::string& out, std::span<const std::uint8_t> bytes);

}  // namespace kov::protocol
